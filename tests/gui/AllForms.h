// The launcher's forms as the tests that look at all of them make them: the
// main window, the message viewer, the text viewer, a task dialog, the
// window-size picker, the download window and the About box, each as the
// program shows it. The main window reads its tips and the message viewer
// its messages from the test platform's folders (WriteAllFormsFixtures).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QWidget>

#include "TestPlatform.h"
#include "app/fmMain.h"
#include "dosbox/fmAdjDbox.h"
#include "messages/fmViewAlert.h"
#include "forms/fmDlProgress.h"
#include "support/MessageBoxes.h"
#include "forms/fmAbout.h"
#include "forms/fmTaskDialog.h"
#include "forms/viewmemo.h"

namespace quilo::test {

struct FormCase {
    const char* name;
    std::function<std::unique_ptr<QWidget>()> make;
};

// Two tips as the product ships them (their own cream paper, a header table
// and a link) and one saved message with a link.
inline void WriteAllFormsFixtures(TestPlatform& platform) {
    for (int i = 1; i <= 2; ++i)
        platform.WriteFile("qv/tips/tip000" + std::to_string(i) + ".htm",
                           "<html><body bgcolor=\"#FFFDF6\" text=\"#1E1E24\"><table bgcolor=\"#800000\"><tr><td>"
                           "<font color=\"#FFCC33\"><b>QUILLON TIP " + std::to_string(i) +
                               " OF 13</b></font></td></tr></table><p>Tips come to you.</p>"
                               "<p><a href=\"https://www.example.com/\">Our site</a></p></body></html>");
    platform.WriteFile("msgs/offer.rtf",
                       "{\\rtf1 A message with {\\field{\\*\\fldinst HYPERLINK \"https://www.example.com/\"}"
                       "{\\fldrslt a link}} in it.}");
}

inline std::vector<FormCase> AllForms(TestPlatform& platform) {
    return {
        {"main window", [] { return std::make_unique<TMainForm>(""); }},
        {"message viewer",
         [&platform] {
             auto f = std::make_unique<TViewAlertForm>(nullptr);
             f->Open(platform.Root() + "msgs/");
             return f;
         }},
        {"text viewer",
         [] {
             auto f = std::make_unique<Tviewform>();
             f->setWindowTitle(QStringLiteral("Quillon Change Notes"));
             f->SetText("Change notes\r\nline two");
             return f;
         }},
        {"task dialog",
         [] {
             TaskDialogSpec spec;
             spec.title = "Quillon";
             spec.instruction = "A newer version is available.";
             spec.content = "Download it now?";
             spec.buttons = BtnYes | BtnNo;
             spec.checkBoxText = "Don't ask again";
             return std::make_unique<TTaskDialogForm>(spec);
         }},
        {"window-size picker", [] { return std::make_unique<TAdjForm>(DosboxSize{1024, 768}); }},
        {"download window",
         [] {
             auto f = std::make_unique<TdlProgressForm>();
             f->InitProgress("Quillon Start Program", "quilo-setup-3.57.0.1.run", 1234567);
             f->SetDownloadColours();  // as the download shows it
             return f;
         }},
        {"About box", [] { return std::make_unique<TAboutForm>(nullptr, QPixmap()); }},
    };
}

}  // namespace quilo::test
