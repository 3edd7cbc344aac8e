// The two sample PDF manuals of the demo installation (QPdfWriter).
#include "assets.h"

namespace assets {

// ---------------------------------------------------------------------------
// PDF documents
// ---------------------------------------------------------------------------

// A small page-layout helper over QPdfWriter. Units are points (72 per inch),
// US Letter pages.
class PdfBook {
public:
    // With a preview folder the pages are drawn as PNG pictures there instead
    // (page-01.png, ...), for checking the layout without a PDF viewer.
    PdfBook(const QString &path, const QString &title, const QString &footer, const QString &previewDir)
        : path_(path), footer_(footer), previewDir_(previewDir)
    {
        // A preview folder switches the whole book to raster mode. writer_ stays null there, and
        // finish() and newPhysicalPage() test for that null to pick between starting a new PDF
        // page and saving a PNG.
        if (previewDir_.isEmpty()) {
            writer_ = std::make_unique<QPdfWriter>(path);
            writer_->setPageSize(QPageSize(QPageSize::Letter));
            // At 72 dots per inch one device unit is one point, so the Letter page is exactly kW x
            // kH units. The same layout coordinates then serve both the PDF and the doubled
            // preview image.
            writer_->setResolution(72);
            writer_->setPageMargins(QMarginsF(0, 0, 0, 0));
            writer_->setTitle(title);
            writer_->setCreator(QStringLiteral("Marrowby"));
            // The painter must be active before hints() runs, because render hints set on an
            // inactive QPainter are not kept.
            painter_.begin(writer_.get());
            hints();
        } else {
            QDir().mkpath(previewDir_);
            // The first preview image is ready before cover() or beginPage() is called.
            // newPhysicalPage() only saves and replaces it from the second page on.
            startImage();
        }
    }

    // Callers draw figures and the contents table with this same painter. Any pen, brush or font
    // they leave set carries into the next PdfBook call, which is why the figure code wraps its
    // drawing in save()/restore().
    QPainter &painter() { return painter_; }
    // The content column runs from kLeft to kRight, 492 points wide. Nothing breaks pages
    // automatically, so each page's content has to end above the footer rule at kH - 46.
    static constexpr qreal kW = 612, kH = 792, kLeft = 60, kRight = 552;
    // Vertical layout cursor in points. Every layout method draws at y and then advances it, and
    // callers may also move it directly, as the contents table does.
    qreal y = 0;

    // Lays out text in a column with a fixed line height (the wine Tahoma
    // has almost no line gap of its own); draws it and returns its height.
    qreal flow(QPointF topLeft, qreal width, const QString &text, const QFont &font, qreal lineHeight,
               bool draw = true)
    {
        QPainter &p = painter_;
        // h counts every laid-out line across all pieces, so later pieces start below earlier ones
        // even though each is drawn at the same topLeft.
        qreal h = 0;
        // Each explicit line break starts a separate QTextLayout; within a piece, long text wraps
        // at width.
        for (const QString &piece : text.split(QLatin1Char('\n'))) {
            // Laying out against the painter's device keeps the font metrics consistent with the
            // PDF or the image being drawn.
            QTextLayout layout(piece, font, p.device());
            layout.beginLayout();
            for (;;) {
                QTextLine line = layout.createLine();
                if (!line.isValid())
                    break;
                line.setLineWidth(width);
                // Each line is centred in its fixed slot. With lineHeight 16 and a font line
                // height of 14, the line sits 1 point lower than the slot top, and every line
                // advances h by 16 whatever the font reports.
                line.setPosition(QPointF(0, h + (lineHeight - line.height()) / 2));
                h += lineHeight;
            }
            layout.endLayout();
            // With draw false the same layout only measures, which note() uses to size its box
            // before drawing anything.
            if (draw)
                layout.draw(&p, topLeft);
        }
        // The returned height is the number of lines times lineHeight. Two wrapped lines at 16
        // give 32.
        return h;
    }

    // Starts a content page with the running header and a page title.
    void beginPage(const QString &heading)
    {
        // This closes the previous page, drawing its footer, before the header of the new one goes
        // down.
        newPhysicalPage();
        QPainter &p = painter_;
        p.fillRect(QRectF(0, 0, kW, 40), QColor(128, 0, 0));
        p.fillRect(QRectF(0, 40, kW, 2.5), kGold);
        // kGold and sansFont() come from assets.h; only their use here is visible.
        p.setFont(sansFont(10, true));
        p.setPen(kGold);
        p.drawText(QRectF(kLeft, 0, 300, 40), Qt::AlignVCenter | Qt::AlignLeft,
                   QStringLiteral("Quillon") + QChar(0x2122));
        p.setPen(QColor(255, 255, 255));
        p.setFont(sansFont(10));
        // The footer text given to the constructor appears right-aligned in the header band of
        // every content page.
        p.drawText(QRectF(kRight - 300, 0, 300, 40), Qt::AlignVCenter | Qt::AlignRight, footer_);
        // Content starts at 72, below the 42-point header band. A one-line heading moves y to 100,
        // the gold rule sits at 104, and body text starts at 122.
        y = 72;
        p.setPen(QColor(128, 0, 0));
        // The heading is drawn in the maroon pen set just before; flow() draws with whatever pen
        // is current.
        y += flow(QPointF(kLeft, y), kRight - kLeft, heading, sansFont(22, true), 28);
        y += 4;
        p.fillRect(QRectF(kLeft, y, 80, 2), kGold);
        y += 18;
    }

    void subheading(const QString &text)
    {
        // The space above a subheading is smaller than the 9 points left after a paragraph, so a
        // subheading sits closer to the text it introduces.
        y += 6;
        painter_.setPen(QColor(22, 33, 63));
        y += flow(QPointF(kLeft, y), kRight - kLeft, text, sansFont(13.5, true), 18);
        y += 5;
    }

    void para(const QString &text, qreal indent = 0)
    {
        painter_.setPen(QColor(30, 30, 36));
        // indent narrows the column from the left only; the right edge stays at kRight.
        y += flow(QPointF(kLeft + indent, y), kRight - kLeft - indent, text, sansFont(11.5), 16);
        y += 9;
    }

    void bullets(const QStringList &items, bool numbered = false)
    {
        QPainter &p = painter_;
        // The counter runs only in numbered mode and restarts at 1 on each call.
        int n = 1;
        for (const QString &it : items) {
            p.setPen(QColor(128, 0, 0));
            if (numbered) {
                // The number is drawn in a 24-point column and its height is ignored. y advances
                // by the item text, which starts 26 points in.
                flow(QPointF(kLeft + 6, y), 24, QString::number(n++) + QLatin1Char('.'), sansFont(11.5, true), 16);
            } else {
                // The square marker is drawn with a fill and no outline. The brush is reset
                // afterwards so later rectangles on the page are not filled.
                p.setPen(Qt::NoPen);
                p.setBrush(QColor(128, 0, 0));
                // y + 5.5 puts the 5-point square near the middle of the first 16-point text line.
                p.drawRect(QRectF(kLeft + 9, y + 5.5, 5, 5));
                p.setBrush(Qt::NoBrush);
            }
            p.setPen(QColor(30, 30, 36));
            y += flow(QPointF(kLeft + 26, y), kRight - kLeft - 26, it, sansFont(11.5), 16);
            y += 5;
        }
        // Each item leaves 5 points below it and the list adds 5 more, so a list ends 10 points
        // above whatever follows.
        y += 5;
    }

    // A shaded note box with a label in the product's colour.
    void note(const QString &label, const QString &text)
    {
        QPainter &p = painter_;
        const qreal top = y;
        // This pass only measures the body text; the x and y given to it do not matter because
        // nothing is drawn.
        const qreal h = flow(QPointF(kLeft + 16, 0), kRight - kLeft - 32, text, sansFont(11.5), 16, false);
        // The box height is the body height plus 40: 9 above the label, 18 for the label slot, and
        // 13 below the body. A two-line body of 32 gives a box 72 points tall.
        const QRectF box(kLeft, top, kRight - kLeft, h + 40);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 246, 214));
        p.drawRect(box);
        p.setBrush(Qt::NoBrush);
        p.fillRect(QRectF(kLeft, top, 4, box.height()), kGold);
        p.setPen(QColor(128, 0, 0));
        // The label is drawn with flow() too, so a long label would wrap, but only one 16-point
        // line is allowed for in the box height.
        flow(QPointF(kLeft + 16, top + 9), kRight - kLeft - 32, label, sansFont(11.5, true), 16);
        p.setPen(QColor(30, 30, 36));
        flow(QPointF(kLeft + 16, top + 27), kRight - kLeft - 32, text, sansFont(11.5), 16);
        // y moves to 14 points below the box, ignoring how much height the label itself took.
        y = box.bottom() + 14;
    }

    // Reserves a figure area of the given height; the caller draws into it.
    QRectF figure(qreal height, const QString &caption)
    {
        // The returned rectangle is the reserved area at the old cursor. The caption goes 4 points
        // below it and y ends height + 26 lower. For example, figure(270) at y 160 gives a rect
        // from 160 to 430, a caption at 434 and y at 456.
        const QRectF r(kLeft, y, kRight - kLeft, height);
        y += height + 4;
        QPainter &p = painter_;
        p.setFont(sansFont(9.5));
        p.setPen(QColor(100, 100, 110));
        p.drawText(QRectF(kLeft, y, kRight - kLeft, 14), Qt::AlignHCenter | Qt::AlignTop, caption);
        y += 22;
        return r;
    }

    // Must be called once, after the last page, and no drawing may follow it.
    void finish()
    {
        // This is the footer of the last page; every earlier page got its footer from
        // newPhysicalPage().
        drawFooter();
        // Ending the painter completes the PDF file in PDF mode. In preview mode it finishes
        // drawing into image_ before that image is saved.
        painter_.end();
        if (writer_ == nullptr)
            saveImage();
    }

    // Counts pages begun, the cover included, so it equals the last page number shown in the
    // footers.
    int pages() const { return page_; }

private:
    void hints()
    {
        painter_.setRenderHint(QPainter::Antialiasing);
        painter_.setRenderHint(QPainter::TextAntialiasing);
    }

    void startImage()
    {
        // The preview image is twice the page size in pixels, 1224 x 1584, with the painter scaled
        // by 2 so layout code still works in points.
        image_ = QImage(int(kW * 2), int(kH * 2), QImage::Format_RGB32);
        image_.fill(Qt::white);
        painter_.begin(&image_);
        painter_.scale(2, 2);
        hints();
    }

    void saveImage()
    {
        // The file name joins the preview folder, the PDF's base name and the page number padded
        // to two digits. The page number is taken before the next page increments page_. A path
        // ending in guide.pdf on page 3 gives guide-page-03.png in the preview folder.
        const QString name = QStringLiteral("%1/%2-page-%3.png")
                                 .arg(previewDir_, QFileInfo(path_).completeBaseName())
                                 .arg(page_, 2, 10, QLatin1Char('0'));
        image_.save(name, "PNG");
    }

    void newPhysicalPage()
    {
        // The very first call, for the cover, has nothing to close and only increments the page
        // count.
        if (page_ > 0) {
            // The footer is drawn while page_ still holds the number of the page being closed, so
            // it shows that page's number.
            drawFooter();
            if (writer_ != nullptr) {
                writer_->newPage();
            } else {
                // The painter must end before the image is written and before it is pointed at a
                // new image.
                painter_.end();
                saveImage();
                startImage();
            }
        }
        ++page_;
    }

    void drawFooter()
    {
        // page_ is the number of the page being closed, so only page 1 is skipped.
        if (page_ <= 1)
            return;  // the cover has no footer
        QPainter &p = painter_;
        p.setPen(QPen(QColor(200, 200, 205), 0.6));
        // The thin rule 46 points above the bottom edge marks the bottom limit for page content.
        p.drawLine(QPointF(kLeft, kH - 46), QPointF(kRight, kH - 46));
        p.setFont(sansFont(9));
        p.setPen(QColor(110, 110, 120));
        p.drawText(QRectF(kLeft, kH - 42, 300, 14), Qt::AlignLeft,
                   QStringLiteral("Marrowby  \u00B7  www.marrowby.com"));
        p.drawText(QRectF(kRight - 200, kH - 42, 200, 14), Qt::AlignRight,
                   QStringLiteral("Page %1").arg(page_));
    }

public:
    // The cover page (page 1).
    void cover(const QString &title, const QString &subtitle, const QImage &backdrop)
    {
        // cover() must be the first page call, because drawFooter() skips page 1 only.
        newPhysicalPage();
        QPainter &p = painter_;
        QLinearGradient g(0, 0, 0, kH);
        g.setColorAt(0, QColor(14, 26, 56));
        g.setColorAt(1, QColor(5, 8, 18));
        p.fillRect(QRectF(0, 0, kW, kH), g);
        // The product backdrop as a band across the upper half.
        if (!backdrop.isNull()) {
            // A 697 x 100 strip starting 30 pixels down is cut from the backdrop and stretched to
            // the full 612-point page width. With a backdrop smaller than that area, copy() fills
            // the part outside the image instead of failing.
            const QImage band = backdrop.copy(0, 30, 697, 100)
                                    .scaled(612, 88, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            p.drawImage(QPointF(0, 150), band);
        }
        p.fillRect(QRectF(0, 0, kW, 14), QColor(128, 0, 0));
        p.fillRect(QRectF(0, 14, kW, 2), kGold);
        p.setPen(kGold);
        p.setFont(sansFont(34, true));
        // The title box is 90 points tall with word wrap. The gold rule at 390 and the subtitle at
        // 400 assume the title fits in it.
        p.drawText(QRectF(kLeft, 300, kRight - kLeft, 90), Qt::TextWordWrap, title);
        p.setPen(QColor(230, 236, 250));
        p.setFont(sansFont(15));
        p.drawText(QRectF(kLeft, 400, kRight - kLeft, 60), Qt::TextWordWrap, subtitle);
        p.fillRect(QRectF(kLeft, 390, 120, 2), kGold);
        // Three balls drawn as vectors.
        drawBall(p, QPointF(kRight - 150, 560), 34, QColor(200, 20, 30), 7);
        drawBall(p, QPointF(kRight - 86, 600), 28, QColor(235, 170, 20), 19);
        drawBall(p, QPointF(kRight - 40, 545), 22, QColor(40, 110, 210), 42);
        p.setFont(sansFont(11, true));
        p.setPen(QColor(200, 210, 235));
        p.drawText(QRectF(kLeft, kH - 90, 400, 16), Qt::AlignLeft, QStringLiteral("MARROWBY"));
        p.setFont(sansFont(10));
        p.drawText(QRectF(kLeft, kH - 72, 400, 16), Qt::AlignLeft,
                   QStringLiteral("For Quillon Start Program 3.56  \u00B7  www.marrowby.com"));
    }

private:
    // Null in preview mode, which is how the class tells its two output modes apart.
    std::unique_ptr<QPdfWriter> writer_;
    // Holds only the current page's picture in preview mode; it is replaced after each page is
    // saved.
    QImage image_;
    // One painter is shared by every method and reused across pages. In preview mode it is ended
    // and begun again for each page image.
    QPainter painter_;
    QString path_;
    QString footer_;
    QString previewDir_;
    // Zero until cover() or the first beginPage() runs.
    int page_ = 0;
};

// A small picture of the start program's window for the guides.
void drawLauncherFigure(QPainter &p, QRectF area, const QImage &backdrop, bool numbers)
{
    // A uniform scale fits the 700 x 520 window into the area without distortion. A 492 x 270 area
    // gives min(0.703, 0.519), so s is 0.519 and the figure is about 363 x 270 points.
    const qreal s = std::min(area.width() / 700.0, area.height() / 520.0);
    // The figure is centred across the area and aligned to its top.
    const QPointF o(area.center().x() - 350 * s, area.top());
    p.save();
    p.translate(o);
    p.scale(s, s);
    p.fillRect(QRectF(0, 0, 700, 520), QColor(128, 0, 0));
    // The clip trims the backdrop, which is drawn from 8,21 and reaches past the 700 x 520 window
    // on the right and bottom.
    p.setClipRect(QRectF(0, 0, 700, 520));
    if (!backdrop.isNull()) {
        // A smaller copy keeps the PDF small; it is shown at about half size.
        const QImage small = backdrop.scaled(int(697 * s), int(542 * s), Qt::IgnoreAspectRatio,
                                             Qt::SmoothTransformation);
        // The target rectangle is in the scaled coordinates, so the reduced image is stretched
        // back over the same 697 x 542 logical area.
        p.drawImage(QRectF(8, 21, 697, 542), small);
    }
    p.setFont(sansFont(13, true));
    p.setPen(QColor(255, 255, 255));
    p.drawText(QPointF(17, 15), QStringLiteral("Quillon") + QChar(0x2122) + QStringLiteral(" Start Program"));
    // drawText with a point places the text baseline there, not its top.
    p.drawText(QPointF(672, 14), QStringLiteral("x"));
    QFont link = sansFont(13, true);
    link.setUnderline(true);
    p.setFont(link);
    p.drawText(QPointF(456, 42), QStringLiteral("Settings"));
    p.drawText(QPointF(526, 42), QStringLiteral("Web FAQ"));
    p.drawText(QPointF(598, 42), QStringLiteral("Contact Us"));
    p.fillRect(QRectF(36, 162, 248, 325), QColor(255, 255, 255));
    p.setFont(sansFont(14, true));
    p.setPen(QColor(128, 0, 0));
    p.drawText(QRectF(48, 176, 224, 30), Qt::AlignLeft, QStringLiteral("Tip of the day"));
    p.setPen(QPen(QColor(200, 200, 210), 6));
    for (int i = 0; i < 6; ++i)
        p.drawLine(QPointF(48, 222 + i * 22), QPointF(i % 3 == 2 ? 200 : 268, 222 + i * 22));
    const char *labels[] = {"Start Quillon\u2122", "View Quick Start Guide", "View PDF Manual",
                            "Start Vorizor Odedizu", "Go to www.marrowby.com"};
    // The button tops are offset by 21 when drawn, matching the offset of the backdrop so the
    // buttons sit on its artwork.
    const int tops[] = {131, 202, 275, 347, 418};
    for (int i = 0; i < 5; ++i) {
        const QRectF r(319, 21 + tops[i], 367, 51);
        p.fillRect(r, QColor(223, 1, 12));
        p.setFont(sansFont(23, true));
        p.setPen(kGold);
        p.drawText(r.adjusted(56, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, QString::fromUtf8(labels[i]));
        p.setBrush(QColor(22, 33, 63));
        p.setPen(QPen(kGold, 1.5));
        // The rounded square is the icon slot of each button; the numbers drawn into it when
        // numbers is true are the button numbers the guide's text refers to.
        p.drawRoundedRect(QRectF(r.left() + 10, r.top() + 9, 33, 33), 6, 6);
        if (numbers) {
            p.setPen(QColor(255, 255, 255));
            p.setFont(sansFont(20, true));
            p.drawText(QRectF(r.left() + 10, r.top() + 9, 33, 33), Qt::AlignCenter, QString::number(i + 1));
        }
    }
    p.setFont(sansFont(12));
    p.setPen(QColor(255, 255, 255));
    p.drawText(QPointF(19, 512), QStringLiteral("/opt/marrowby/qv"));
    p.drawText(QPointF(570, 512), QStringLiteral("quilo.exe version 3.56.0.4"));
    // The border is drawn after restore(), in unscaled page units, so its 0.8-point width stays
    // the same whatever s is.
    p.restore();
    p.setPen(QPen(QColor(60, 60, 70), 0.8));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(o.x(), o.y(), 700 * s, 520 * s));
}

bool writeGuide(const QString &path, const QImage &backdrop, const QString &preview)
{
    // The output folder is created first so the PDF writer can open the file.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The title goes into the PDF metadata, and the second string is the running header text on
    // pages 2 and later.
    PdfBook b(path, QStringLiteral("Quillon Quick Start Guide"), QStringLiteral("Quick Start Guide"), preview);
    QPainter &p = b.painter();

    // 1
    b.cover(QStringLiteral("Quillon\u2122 Quick Start Guide"),
            QStringLiteral("Lottery analysis for the serious player.\nFrom installation to your first analysis in "
                           "a few minutes."),
            backdrop);

    // 2
    b.beginPage(QStringLiteral("Contents"));
    {
        // The page numbers here are fixed by hand. They match only while the beginPage() calls
        // below keep this order, with the cover as page 1 and this contents page as page 2.
        const char *rows[][2] = {{"Welcome to Quillon", "3"},
                                 {"The Start Program window", "4"},
                                 {"Start Quillon", "5"},
                                 {"The Quick Start Guide and the PDF Manual", "6"},
                                 {"Vorizor Odedizu and your lottery history", "7"},
                                 {"Web site, Web FAQ and Contact Us", "8"},
                                 {"Tips", "9"},
                                 {"The Settings menu", "10"},
                                 {"The DOS window size", "11"},
                                 {"Backing up and getting help", "12"}};
        p.setFont(sansFont(12));
        for (auto &row : rows) {
            p.setPen(QColor(30, 30, 36));
            // Text, leader and number share one row. The text baseline sits 12 points below the
            // row top, and each row takes 26 points, so the ten rows use 260.
            p.drawText(QPointF(PdfBook::kLeft, b.y + 12), QString::fromUtf8(row[0]));
            // The title's measured width decides where the dotted leader starts, 8 points after
            // the text.
            const qreal tw = QFontMetricsF(sansFont(12)).horizontalAdvance(QString::fromUtf8(row[0]));
            p.setPen(QPen(QColor(170, 170, 180), 0.8, Qt::DotLine));
            p.drawLine(QPointF(PdfBook::kLeft + tw + 8, b.y + 11), QPointF(PdfBook::kRight - 24, b.y + 11));
            p.setPen(QColor(128, 0, 0));
            // The page number is right-aligned in a 22-point box ending at kRight, and the leader
            // stops 2 points before that box.
            p.drawText(QRectF(PdfBook::kRight - 22, b.y, 22, 16), Qt::AlignRight, QString::fromUtf8(row[1]));
            b.y += 26;
        }
        b.y += 14;
        b.note(QStringLiteral("Tip:"),
               QStringLiteral("This guide is always at hand: click \"View Quick Start Guide\" in the Start Program. "
                              "It does not need an Internet connection."));
    }

    // 3
    b.beginPage(QStringLiteral("Welcome to Quillon"));
    b.para(QStringLiteral(
        "Quillon studies the past draws of your lottery and helps you choose the numbers you play. It is a DOS "
        "program with a long history, and it runs inside its own private copy of DOSBox, so it works on today's "
        "computers exactly as it always has."));
    b.para(QStringLiteral(
        "You do not start the DOS program directly. The Quillon Start Program (quilo) opens first: one window "
        "with five large buttons that start Quillon, open the guides, update your lottery history and take you "
        "to our web site."));
    b.subheading(QStringLiteral("What is in the Quillon folder"));
    b.bullets({QStringLiteral("quilo - the Start Program described in this guide."),
               QStringLiteral("mbdosmon.exe - the monitor that runs Quillon inside DOSBox."),
               QStringLiteral("dosbox.conf - the DOSBox settings, including the size of the Quillon window."),
               QStringLiteral("mbhhttp.exe - Vorizor Odedizu, which downloads lottery history."),
               QStringLiteral("manuals - this guide, the full manual and the PDF viewer."),
               QStringLiteral("tips - the short tips shown in the Start Program window.")});
    b.note(QStringLiteral("Note:"),
           QStringLiteral("Keep all these files together. Moving single files out of the folder stops the "
                          "buttons from finding them."));

    // 4
    b.beginPage(QStringLiteral("The Start Program window"));
    b.para(QStringLiteral("The window has no frame of its own. Drag it by the maroon strip at the top; the small "
                          "buttons at the top right minimise and close it. Esc closes it too."));
    {
        const QRectF area = b.figure(270, QStringLiteral("The Start Program: tips on the left, the five buttons on the right."));
        // Passing true draws the numbers 1 to 5 on the buttons, which the bullets below refer to.
        drawLauncherFigure(p, area, backdrop, true);
    }
    // Only the first three lists pass the numbered flag explicitly; the rest rely on its default
    // of false.
    b.bullets({QStringLiteral("Buttons 1 to 5 start Quillon, open the Quick Start Guide, open the PDF Manual, run "
                              "Vorizor Odedizu and open www.marrowby.com."),
               QStringLiteral("Settings, Web FAQ and Contact Us are the links at the top right."),
               QStringLiteral("Bottom left: the folder Quillon is installed in. Bottom right: the version of the "
                              "Start Program. Please mention it when you contact us.")});

    // 5
    b.beginPage(QStringLiteral("Start Quillon"));
    b.para(QStringLiteral("Click \"Start Quillon\" (button 1). The Start Program hands over to the monitor "
                          "program, which opens a DOSBox window and starts Quillon's main menu in it."));
    b.bullets({QStringLiteral("The first start can take a few seconds while DOSBox prepares the C: drive, which "
                              "is your Quillon folder."),
               QStringLiteral("Click inside the DOS window to give it the keyboard. The mouse is captured; "
                              "press Ctrl+F10 to release it."),
               QStringLiteral("Alt+Enter switches between a window and the full screen."),
               QStringLiteral("Leave Quillon through its own menu (Esc, then Exit) so that your data files are "
                              "saved properly before the window closes.")},
              false);
    b.subheading(QStringLiteral("Your first session"));
    b.bullets({QStringLiteral("Choose your lottery from the list of games."),
               QStringLiteral("Check that the newest draw is in the history (Draws, then View)."),
               QStringLiteral("Run a Frequency report to see which numbers came up most and least often."),
               QStringLiteral("Open the Skip chart to see how long each number has been out."),
               QStringLiteral("Apply a filter and print or save your combinations.")},
              true);
    b.note(QStringLiteral("Tip:"),
           QStringLiteral("You can leave the Start Program open while Quillon runs. It does not wait for Quillon "
                          "and uses almost no memory."));

    // 6
    b.beginPage(QStringLiteral("The Quick Start Guide and the PDF Manual"));
    b.para(QStringLiteral("\"View Quick Start Guide\" (button 2) opens this guide; \"View PDF Manual\" (button 3) "
                          "opens the Quillon Manual and Tutorial. Both are in the manuals folder and open in the "
                          "small PDF viewer installed with Quillon, so no Internet connection and no other PDF "
                          "program are needed."));
    b.subheading(QStringLiteral("Reading comfortably"));
    b.bullets({QStringLiteral("Page Down and Page Up turn the pages; Ctrl+F finds a word."),
               QStringLiteral("Ctrl+plus and Ctrl+minus zoom; Ctrl+P prints the pages you need."),
               QStringLiteral("The manual's tutorial follows one lottery from the first import of draws to a "
                              "finished, filtered set of combinations.")});
    b.note(QStringLiteral("Tip:"),
           QStringLiteral("Keep the guide open beside the DOS window while you try each step."));

    // 7
    b.beginPage(QStringLiteral("Vorizor Odedizu and your lottery history"));
    b.para(QStringLiteral("Quillon's reports are only as good as the draw history behind them. \"Start Vorizor "
                          "Odedizu\" (button 4) connects to our web site and brings the history files of your "
                          "favourite lotteries up to date."));
    b.bullets({QStringLiteral("It needs an Internet connection; everything else in Quillon works without one."),
               QStringLiteral("It updates only the games you have chosen, and only the draws you are missing."),
               QStringLiteral("Run it after every draw night, before you start Quillon."),
               QStringLiteral("History files live in the Quillon folder; one file per game.")});
    b.subheading(QStringLiteral("Entering draws by hand"));
    b.para(QStringLiteral("If you play a game that we do not publish, type the draws in Quillon itself (Draws, "
                          "then Add). Vorizor Odedizu never changes a game it does not know."));

    // 8
    b.beginPage(QStringLiteral("Web site, Web FAQ and Contact Us"));
    b.para(QStringLiteral("\"Go to www.marrowby.com\" (button 5) opens our web site in your own web browser: news, "
                          "lottery results, upgrades and articles about playing smarter."));
    b.bullets({QStringLiteral("Web FAQ opens the answers to the questions we are asked most, starting with the "
                              "technical ones."),
               QStringLiteral("Contact Us shows our telephone lines with their office hours (US Eastern time), "
                              "whether each line is open right now, and our e-mail addresses.")});
    b.note(QStringLiteral("Before you call:"),
           QStringLiteral("Have the version number at the bottom right of the Start Program window at hand, and "
                          "tell us which lottery you play."));

    // 9
    b.beginPage(QStringLiteral("Tips"));
    b.para(QStringLiteral("The white pane on the left of the window shows short tips about Quillon and the Start "
                          "Program."));
    b.bullets({QStringLiteral("While the pointer rests on the window, a new tip appears every few seconds."),
               QStringLiteral("The small arrows on either side of the pane step back and forward through the "
                              "tips."),
               QStringLiteral("Links in a tip open in your own web browser or e-mail program."),
               QStringLiteral("The Start Program remembers the last tip you saw and continues from there next "
                              "time.")});

    // 10
    b.beginPage(QStringLiteral("The Settings menu"));
    b.para(QStringLiteral("Click Settings at the top of the window (or right-click it) to open the menu:"));
    b.bullets({QStringLiteral("Change Quillon WINDOW SIZE - choose how large the DOS window opens (page 11)."),
               QStringLiteral("Edit Dosbox.conf (ADVANCED USE ONLY) - open the DOSBox settings in a text editor."),
               QStringLiteral("Check for Quilo.exe PROGRAM UPDATE - look for a newer Start Program now."),
               QStringLiteral("Check for NEW MESSAGE from Marrowby - fetch news for Quillon users now."),
               QStringLiteral("Browse PAST MESSAGES - read again the messages you have already seen."),
               QStringLiteral("Enable Internet AUTO CHECKS on startup - when ticked, the Start Program looks for "
                              "updates and messages once a day by itself."),
               QStringLiteral("See What's NEW - the change notes of the Start Program."),
               QStringLiteral("ABOUT Quilo Start Program - versions and credits.")});

    // 11: the DOS window size (the Start Program opens the guide at this page)
    b.beginPage(QStringLiteral("The DOS window size"));
    b.para(QStringLiteral("Quillon runs in a DOSBox window. Its size is set in the Start Program: click Settings, "
                          "then \"Change Quillon WINDOW SIZE\". A picture of your screen appears, with the "
                          "Quillon window drawn in blue inside it."));
    {
        const QRectF area = b.figure(170, QStringLiteral("The window size picker: your screen in black, the Quillon window in blue."));
        // save()/restore() keep this drawing's pen, brush and font from carrying over into the
        // bullet list and note drawn next.
        p.save();
        // The picker frame is a fixed 300 x 170 points, the same height as the area reserved for
        // the figure, centred across the column.
        const QRectF frame(area.center().x() - 150, area.top(), 300, 170);
        p.setPen(QPen(QColor(120, 120, 130), 0.8));
        p.setBrush(QColor(240, 240, 240));
        p.drawRect(frame);
        const QRectF desk(frame.left() + 20, frame.top() + 14, 200, 125);
        p.setBrush(QColor(0, 0, 0));
        p.drawRect(desk);
        // The blue window is 120 x 90, the same 4:3 shape as the label drawn in it.
        const QRectF win(desk.left() + 40, desk.top() + 20, 120, 90);
        p.setBrush(QColor(0, 0, 255));
        p.drawRect(win);
        p.setPen(QColor(255, 255, 255));
        p.setFont(sansFont(10, true));
        p.drawText(win, Qt::AlignCenter, QStringLiteral("1024 x 768"));
        p.setPen(QPen(QColor(90, 90, 100), 2));
        // The vertical line and the small rectangle on it stand for the slider that the bullets
        // below describe.
        p.drawLine(QPointF(frame.left() + 245, desk.top()), QPointF(frame.left() + 245, desk.bottom()));
        p.setBrush(QColor(200, 200, 210));
        p.setPen(QPen(QColor(90, 90, 100), 0.8));
        p.drawRect(QRectF(frame.left() + 237, desk.top() + 40, 16, 8));
        p.setBrush(QColor(225, 225, 230));
        // The two 60 x 16 buttons sit 8 points above the frame's bottom edge, and their labels are
        // centred in the same rectangles.
        p.drawRect(QRectF(frame.left() + 150, frame.bottom() - 24, 60, 16));
        p.drawRect(QRectF(frame.left() + 220, frame.bottom() - 24, 60, 16));
        p.setPen(QColor(20, 20, 20));
        p.setFont(sansFont(9));
        p.drawText(QRectF(frame.left() + 150, frame.bottom() - 24, 60, 16), Qt::AlignCenter, QStringLiteral("Save"));
        p.drawText(QRectF(frame.left() + 220, frame.bottom() - 24, 60, 16), Qt::AlignCenter, QStringLiteral("Cancel"));
        p.restore();
    }
    // Page 11 is named in this list, in the troubleshooting list on page 12 and in the manual, so
    // it must stay the page on which this heading is drawn.
    b.bullets({QStringLiteral("Move the slider to choose the height; the width follows, because a DOS screen is "
                              "always 4 wide by 3 high (for example 800 x 600, 1024 x 768, 1280 x 960)."),
               QStringLiteral("The smallest size is 640 x 480; the largest fits on your screen."),
               QStringLiteral("Click Save. The new size is used the next time you start Quillon; close Quillon "
                              "first if it is running."),
               QStringLiteral("Your choice is kept, and put back automatically after the Start Program is "
                              "updated.")},
              true);
    b.note(QStringLiteral("Advanced:"),
           QStringLiteral("The size is the windowresolution line in the [sdl] section of dosbox.conf, for example "
                          "windowresolution=1024x768. Settings, \"Edit Dosbox.conf\" opens that file; change other "
                          "lines only if you know DOSBox well."));

    // 12
    b.beginPage(QStringLiteral("Backing up and getting help"));
    b.subheading(QStringLiteral("Back up your data"));
    b.para(QStringLiteral("Your draw histories, filters and saved combinations are ordinary files in the Quillon "
                          "folder. Copy the whole folder to a USB stick or another disk now and then, and always "
                          "before you reinstall or move to a new computer."));
    b.subheading(QStringLiteral("If something does not work"));
    b.bullets({QStringLiteral("Nothing happens on \"Start Quillon\": check that the folder still holds "
                              "mbdosmon.exe and dosbox.conf."),
               QStringLiteral("The DOS window is too small or too large: see page 11."),
               QStringLiteral("History does not update: check your Internet connection, then run Vorizor Odedizu "
                              "again."),
               QStringLiteral("Still stuck? Web FAQ answers most questions; Contact Us shows how to reach us.")});
    b.note(QStringLiteral("Contact:"),
           QStringLiteral("support@marrowby.com  \u00B7  www.marrowby.com. Please include the Start Program "
                          "version shown at the bottom right of its window."));
    // finish() completes the last page's footer and the output; printing the page count afterwards
    // reports the final total.
    b.finish();
    std::printf("%s %s (%d pages)\n", preview.isEmpty() ? "wrote" : "previewed", qPrintable(path), b.pages());
    // In preview mode the result is always true. Otherwise success means only that the PDF file
    // exists with a non-zero size.
    return !preview.isEmpty() || QFileInfo(path).size() > 0;
}

bool writeManual(const QString &path, const QImage &backdrop, const QString &preview)
{
    // Same structure as writeGuide(), but without a contents page: the cover is page 1 and the
    // three sections are pages 2 to 4.
    QDir().mkpath(QFileInfo(path).absolutePath());
    PdfBook b(path, QStringLiteral("Quillon Manual and Tutorial"), QStringLiteral("Manual and Tutorial"), preview);
    QPainter &p = b.painter();

    b.cover(QStringLiteral("Quillon\u2122 Manual and Tutorial"),
            QStringLiteral("How Quillon analyses a lottery, and a guided first session."), backdrop);

    b.beginPage(QStringLiteral("1. How Quillon looks at a lottery"));
    b.para(QStringLiteral("Every draw is random, and Quillon does not pretend otherwise. What it does is show you "
                          "the history of your game clearly, so that you choose your numbers with a plan instead "
                          "of by habit, and so that you can cut a large field of combinations down to the ones "
                          "that fit your plan."));
    b.subheading(QStringLiteral("Frequency"));
    b.para(QStringLiteral("How often each number was drawn over a span of draws you choose. Hot numbers came up "
                          "more often than average in that span, cold numbers less often."));
    {
        const QRectF area = b.figure(120, QStringLiteral("A frequency report over the last 100 draws (example)."));
        p.save();
        // There are thirty bars, one per number, and each is (width - 20) / 30 wide, about 16.4
        // points in a 492-point column, with a 1-point gap on each side.
        const int n = 30;
        const qreal bw = (area.width() - 20) / n;
        for (int i = 0; i < n; ++i) {
            // The bar values are a fixed formula, so every run draws the same example chart. The
            // values lie between 0.35 and 0.95; for i = 0, sin(0.4) is about 0.389, so v is about
            // 0.584.
            const qreal v = 0.35 + 0.6 * std::fabs(std::sin(i * 1.7 + 0.4) * std::cos(i * 0.6));
            // Bars grow up from 14 points above the area's bottom, leaving room for the number
            // labels, with a height of v times 96. For v = 0.584 that is about 56 points.
            const QRectF bar(area.left() + 10 + i * bw + 1, area.bottom() - 14 - v * 96, bw - 2, v * 96);
            // Bars above 0.75 are drawn red as hot numbers and the rest navy.
            p.fillRect(bar, v > 0.75 ? QColor(223, 1, 12) : QColor(22, 33, 63));
            p.setFont(sansFont(6.5));
            p.setPen(QColor(80, 80, 90));
            // Each label is centred under its bar in a box 2 points wider on the left than the bar
            // slot.
            p.drawText(QRectF(bar.left() - 2, area.bottom() - 12, bw + 2, 10), Qt::AlignCenter, QString::number(i + 1));
        }
        p.restore();
    }
    b.subheading(QStringLiteral("Skips"));
    b.para(QStringLiteral("A skip is the number of draws between two hits of the same number. Quillon lists the "
                          "current skip of every number beside its average skip, so you can see which numbers are "
                          "overdue by their own standard rather than by a feeling."));
    b.subheading(QStringLiteral("Filters"));
    b.para(QStringLiteral("Filters remove combinations you would not play: too many odd numbers, a sum far from the "
                          "usual range, five numbers from one decade, a repeat of a past winning line. Quillon "
                          "tells you how many combinations each filter removes and how often it would have been "
                          "wrong in the past."));

    // Numbered mode makes the tutorial steps read as an ordered sequence.
    b.beginPage(QStringLiteral("2. Tutorial: your first analysis"));
    b.bullets({QStringLiteral("In the Start Program, click \"Start Vorizor Odedizu\" and update your game."),
               QStringLiteral("Click \"Start Quillon\". In the main menu choose Game and pick your lottery."),
               QStringLiteral("Choose Reports, Frequency. Set the span to 100 draws and press Enter. Note the five "
                              "hottest and the five coldest numbers."),
               QStringLiteral("Choose Reports, Skips. Mark numbers whose current skip is more than twice their "
                              "average."),
               QStringLiteral("Choose Wheels, New. Enter about twelve numbers taken from your two lists."),
               QStringLiteral("Choose Filters. Switch on Odd/Even (2 to 4 odd) and Sum Range (the middle 70%). "
                              "Quillon shows how many combinations are left."),
               QStringLiteral("Choose Print or Save to keep your combinations. Press Esc to go back, then Exit.")},
              true);
    b.note(QStringLiteral("Tip:"),
           QStringLiteral("Save your filter set under a name (Filters, Save As). Next week it is one key press "
                          "away."));

    b.beginPage(QStringLiteral("3. Keeping your data safe and current"));
    b.bullets({QStringLiteral("Update the history with Vorizor Odedizu after every draw."),
               QStringLiteral("Back up the whole Quillon folder regularly; the data files are small."),
               QStringLiteral("Leave Quillon through its menu, not by closing the DOS window, so every file is "
                              "written completely."),
               QStringLiteral("The DOS window size is a setting of the Start Program (Settings, Change Quillon "
                              "WINDOW SIZE); see the Quick Start Guide, page 11.")});
    b.subheading(QStringLiteral("Keys in Quillon"));
    b.bullets({QStringLiteral("F1 - help for the current screen."),
               QStringLiteral("Esc - back one level; in the main menu, leave Quillon."),
               QStringLiteral("Alt+Enter - full screen or window (DOSBox)."),
               QStringLiteral("Ctrl+F10 - release the mouse from the DOS window (DOSBox).")});
    // All content must be drawn before this call, because finish() ends the painter.
    b.finish();
    std::printf("%s %s (%d pages)\n", preview.isEmpty() ? "wrote" : "previewed", qPrintable(path), b.pages());
    // As in writeGuide(), a preview run always counts as success, and a PDF run needs a non-empty
    // output file.
    return !preview.isEmpty() || QFileInfo(path).size() > 0;
}

}  // namespace assets
