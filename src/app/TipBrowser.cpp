// Tip pane implementation.
#include "app/TipBrowser.h"
#include "support/VexFiles.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextDocument>

#include "widgets/AnsiText.h"
#include "widgets/Widgets.h"

namespace quilo {

namespace {
// A tip page's text: UTF-8 when it is valid UTF-8, Windows-1252 otherwise.
QString DecodeHtml(const std::string& bytes) {
    QString utf8 = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    if (!utf8.contains(QChar::ReplacementCharacter)) return utf8;
    return FromAnsi(bytes);
}
}  // namespace

TipBrowser::TipBrowser(QWidget* parent) : QTextBrowser(parent) {
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The tips' paper and ink: body text near-black on cream, as the
    // tips' own pages set them.
    const QColor paper(255, 253, 246);
    SetPaper(this, paper, QColor(30, 30, 36));
    // The reader gives links the desktop's link colour (a light blue under
    // a dark theme) unless the page names one: links without their own
    // colour take one that reads on the paper.
    document()->setDefaultStyleSheet(QStringLiteral("a { color: %1; }").arg(LinkColorOn(paper).name()));
    connect(this, &QTextBrowser::anchorClicked, this, &TipBrowser::OnAnchorClicked);
}

bool TipBrowser::Navigate(const QString& url) {
    if (beforeNavigate && !beforeNavigate(url)) return false;
    if (url == QLatin1String("about:blank")) {
        current_.clear();
        isArchive_ = false;
        archive_ = MhtArchive{};
        clear();
        return true;
    }
    QUrl u(url);
    QString path = u.isLocalFile() ? u.toLocalFile() : url;
    return Load(path);
}

bool TipBrowser::Load(const QString& path) {
    std::string bytes = Loadstring(ToPath(path));
    if (bytes.empty()) return false;
    MhtArchive archive;
    bool isArchive = QFileInfo(path).suffix().compare(QLatin1String("mht"), Qt::CaseInsensitive) == 0 ||
                     QFileInfo(path).suffix().compare(QLatin1String("mhtml"), Qt::CaseInsensitive) == 0;
    QString html;
    if (isArchive) {
        if (!ParseMht(bytes, archive)) return false;
        html = DecodeHtml(archive.html);
    } else {
        html = DecodeHtml(bytes);
    }
    current_ = path;
    isArchive_ = isArchive;
    archive_ = std::move(archive);
    document()->setBaseUrl(QUrl::fromLocalFile(path));
    setHtml(html);
    verticalScrollBar()->setValue(0);
    return true;
}

QVariant TipBrowser::loadResource(int type, const QUrl& name) {
    if (isArchive_) {
        // Pictures of a web archive come from the archive itself.
        std::string key = name.toString().toStdString();
        const MhtPart* part = FindResource(archive_, key);
        if (!part && name.isRelative()) part = FindResource(archive_, name.path().toStdString());
        if (!part) {
            QUrl resolved = document()->baseUrl().resolved(name);
            part = FindResource(archive_, resolved.fileName().toStdString());
        }
        if (part) return QByteArray(part->body.data(), qsizetype(part->body.size()));
        return QVariant();
    }
    // Only local files next to the tip are loaded; nothing is fetched from the network.
    QUrl resolved = document()->baseUrl().resolved(name);
    if (!resolved.isLocalFile()) return QVariant();
    return QTextBrowser::loadResource(type, resolved);
}

bool TipBrowser::event(QEvent* event) {
    // The keys that scroll the pane are its own while it has the focus,
    // not the window's shortcuts for the next and previous tip.
    if (event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_PageUp:
            case Qt::Key_PageDown:
            case Qt::Key_Home:
            case Qt::Key_End:
            case Qt::Key_Space:
                if (!(key->modifiers() & ~Qt::KeypadModifier)) {
                    event->accept();
                    return true;
                }
                break;
            default:
                break;
        }
    }
    return QTextBrowser::event(event);
}

void TipBrowser::keyPressEvent(QKeyEvent* event) {
    if (IsLinkOpenKey(*event)) {
        const QString link = SelectedLink(*this);
        if (!link.isEmpty()) {
            if (!event->isAutoRepeat()) OnAnchorClicked(QUrl(link));
            event->accept();
            return;
        }
    }
    QTextBrowser::keyPressEvent(event);
}

void TipBrowser::OnAnchorClicked(const QUrl& url) {
    QUrl resolved = url.isRelative() ? document()->baseUrl().resolved(url) : url;
    if (resolved.isLocalFile() && resolved.hasFragment() &&
        resolved.toLocalFile() == current_) {
        // A jump inside the page shown now.
        if (!beforeNavigate || beforeNavigate(resolved.toString())) scrollToAnchor(resolved.fragment());
        return;
    }
    Navigate(resolved.toString());
}

}  // namespace quilo
