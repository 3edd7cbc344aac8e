// The text area of the message viewer: a read-only rich-text control that
// shows a message read by the rich-text reader (formatted runs, aligned
// paragraphs, PNG and JPEG pictures) and reports a left click on a link
// (a HYPERLINK field or an address found in the text) with OnURLClick. It
// never follows a link itself.
//
// Pictures are decoded at the size they are shown within the message's
// budget (PictureDecoder); a picture beyond it, one that cannot be decoded
// and one the reader keeps only by its size (a metafile) are drawn as a
// framed placeholder of their size.
//
// A word longer than a line breaks anywhere near the line's end, as in a
// rich edit control, and very long paragraphs and large tables are laid out
// piece by piece after the message is shown, so that no message keeps the
// window waiting.
#pragma once

#include <QTextBrowser>
#include <QTextFormat>
#include <memory>
#include <string>

#include "messages/PictureDecoder.h"
#include "messages/RtfReader.h"

class QTimer;

namespace quilo {

class DocumentBuilder;

// The object type of a picture placeholder in the text area's document, and
// the properties that hold its size in pixels.
inline constexpr int kPicturePlaceholderObject = QTextFormat::UserObject + 1;
inline constexpr int kPlaceholderWidth = QTextFormat::UserProperty + 1;
inline constexpr int kPlaceholderHeight = QTextFormat::UserProperty + 2;
// Set on a block that goes on with the paragraph of the block before: a
// paragraph too long to lay out at once is cut into several blocks.
inline constexpr int kContinuedBlock = QTextFormat::UserProperty + 3;
// Set on the empty block between two parts of one table: a table too large
// to lay out at once is built as several tables of a few rows each, one
// right under the other (the block between them takes no room).
inline constexpr int kTableJoint = QTextFormat::UserProperty + 4;

class TRichEditURL : public QTextBrowser {
    Q_OBJECT
public:
    explicit TRichEditURL(QWidget* parent = nullptr);
    ~TRichEditURL() override;

    // Reads the bytes (rich text, or plain text when they are none) and
    // shows them in place of what was shown; gives the reader's RtfIssue
    // bits.
    unsigned LoadRichText(const std::string& bytes);
    // Shows a document read before. A long document shows its beginning at
    // once; the rest is added in steps while the event loop turns.
    void ShowDocument(RtfDocument doc);
    // True while a document is still being added.
    bool Loading() const;
    // Adds nothing more of the document being added (before the text area
    // is given other text).
    void StopLoading();

    // The font of text whose format names none, and its pixel size.
    void setDefaultTextFont(const QFont& font);

    // The link under a point of the viewport; empty when there is none.
    QString LinkAt(const QPoint& viewportPos) const;

signals:
    // A left mouse press on a link, or Enter or Space on a link reached with
    // Tab; url is the link's target as written (a field's address, or the
    // text of an address found in the text).
    void OnURLClick(const QString& url);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Pictures come only from the message itself; nothing is loaded from
    // files or the network.
    QVariant loadResource(int type, const QUrl& name) override;
    // Copies the selection as plain text.
    QMimeData* createMimeDataFromSelection() const override;

private:
    void BuildStep();

    QFont defaultFont_;
    std::unique_ptr<DocumentBuilder> builder_;  // the document being added
    QTimer* buildTimer_;
    qreal builtHeight_ = 0;  // the document's height after the last step
};

}  // namespace quilo
