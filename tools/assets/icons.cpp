// The five action-panel icons, the tip arrows and the application icon.
#include "assets.h"

namespace assets {

// ---------------------------------------------------------------------------
// Icons: drawn eight times larger, shrunk, with a soft drop shadow
// ---------------------------------------------------------------------------

QImage drawIcon(int w, int h, const std::function<void(QPainter &)> &draw, qreal shadowAlpha = 0.45)
{
    // Supersampling factor: the picture is painted at S times its logical size so that thin lines
    // and curves come out smooth after the final shrink.
    const int S = 8;
    // The layer is w*S by h*S logical units, times gScale in pixels; a 34 by 33 icon at gScale 1
    // starts as 272 by 264.
    QImage big = blankLayer(w * S, h * S);
    {
        QPainter p(&big);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        // With this scale the draw callback works in final icon units, which is why all
        // coordinates in the icon functions below fit the w by h box.
        p.scale(S, S);
        draw(p);
    }
    QImage shadow = big.copy();
    {
        QPainter s(&shadow);
        // SourceIn keeps the alpha of what was drawn and replaces its colour with black, giving a
        // silhouette for the shadow.
        s.setCompositionMode(QPainter::CompositionMode_SourceIn);
        s.fillRect(shadow.rect(), QColor(0, 0, 0));
    }
    // S/2 is 4 units of the large layer, half a unit once shrunk; blurImage then multiplies it by
    // the ratio.
    blurImage(shadow, S / 2);
    QImage out = blankLayer(w * S, h * S);
    {
        QPainter o(&out);
        o.setOpacity(shadowAlpha);
        // The shadow goes down first, half an icon unit right and 0.8 down, then the sharp picture
        // on top.
        o.drawImage(QPointF(0.5 * S, 0.8 * S), shadow);
        o.setOpacity(1.0);
        o.drawImage(0, 0, big);
    }
    // Smooth scaling averages each S by S block into one pixel; the result is converted to plain
    // ARGB32 and given the ratio so it reports the logical size.
    QImage icon = out.scaled(int(std::lround(w * gScale)), int(std::lround(h * gScale)),
                             Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                      .convertToFormat(QImage::Format_ARGB32);
    icon.setDevicePixelRatio(gScale);
    return icon;
}

QBrush navyBadge(QPointF c, qreal r)
{
    // The focal point up and left of centre puts the light blue there, fading to near black at the
    // rim.
    QRadialGradient g(c, r, c + QPointF(-0.4 * r, -0.5 * r));
    g.setColorAt(0.0, QColor(62, 92, 160));
    g.setColorAt(0.6, QColor(26, 40, 80));
    g.setColorAt(1.0, QColor(12, 18, 40));
    return g;
}

QBrush whiteFill(qreal top, qreal bottom)
{
    // A vertical gradient in the painter's current coordinates; callers pass the shape's own top
    // and bottom so the full range of colours falls on it.
    QLinearGradient g(0, top, 0, bottom);
    g.setColorAt(0, QColor(255, 255, 255));
    g.setColorAt(1, QColor(222, 228, 240));
    return g;
}

QBrush goldFill(qreal top, qreal bottom)
{
    QLinearGradient g(0, top, 0, bottom);
    g.setColorAt(0, QColor(255, 236, 150));
    g.setColorAt(0.5, kGold);
    g.setColorAt(1, QColor(222, 150, 20));
    return g;
}

void gloss(QPainter &p, const QPainterPath &clip, QRectF area)
{
    p.save();
    // Clipped to the shape so the highlight never spills past its outline.
    p.setClipPath(clip);
    QLinearGradient g(0, area.top(), 0, area.center().y());
    g.setColorAt(0, QColor(255, 255, 255, 70));
    g.setColorAt(1, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    // The ellipse runs from 0.35 of the height above the area down to its vertical centre and is
    // 10% wider on each side, so only the upper half is lit, fading from alpha 70 at the top to
    // nothing at the centre.
    p.drawEllipse(QRectF(area.left() - area.width() * 0.1, area.top() - area.height() * 0.35,
                         area.width() * 1.2, area.height() * 0.85));
    p.restore();
}

// Start the program: a play triangle in a round navy badge.
QImage iconStart()
{
    return drawIcon(34, 33, [](QPainter &p) {
        const QPointF c(16.5, 15.8);
        const qreal r = 14.2;
        QPainterPath circle;
        circle.addEllipse(c, r, r);
        p.setPen(QPen(kGold, 1.4));
        p.setBrush(navyBadge(c, r));
        p.drawPath(circle);
        // Gloss goes on before the triangle, so the triangle itself stays unglossed.
        gloss(p, circle, circle.boundingRect());
        QPainterPath tri;
        // The tip at x 24.2 shares the circle's centre height of 15.8, and the base is 14 units
        // tall.
        tri.moveTo(12.6, 8.8);
        tri.lineTo(24.2, 15.8);
        tri.lineTo(12.6, 22.8);
        tri.closeSubpath();
        p.setPen(QPen(QColor(255, 255, 255), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(whiteFill(8.8, 22.8));
        p.drawPath(tri);
    });
}

QPainterPath boltPath(qreal x, qreal y, qreal s)
{
    // Points are fractions of s measured from (x, y): the bolt spans 0.12s to 0.88s across and s
    // down, so s 17.2 at y 4.6 ends at 21.8, the range goldFill is given in iconGuide.
    QPainterPath b;
    b.moveTo(x + 0.62 * s, y);
    b.lineTo(x + 0.12 * s, y + 0.56 * s);
    b.lineTo(x + 0.45 * s, y + 0.56 * s);
    b.lineTo(x + 0.30 * s, y + 1.00 * s);
    b.lineTo(x + 0.88 * s, y + 0.40 * s);
    b.lineTo(x + 0.54 * s, y + 0.40 * s);
    b.closeSubpath();
    return b;
}

// Quick start guide: a navy booklet with white pages and a golden bolt.
QImage iconGuide()
{
    return drawIcon(33, 30, [](QPainter &p) {
        // Pages peeking out to the right and below.
        QRectF pages(8.5, 3.5, 19.5, 23.5);
        p.setPen(QPen(kInk, 1.1));
        p.setBrush(whiteFill(pages.top(), pages.bottom()));
        p.drawRoundedRect(pages, 1.5, 1.5);
        p.setPen(QPen(QColor(160, 170, 190), 0.6));
        // Short strokes along the pages' visible edge: y runs 7, 9.2, ... 24.6, nine lines in all.
        for (qreal y = 7; y < 25.5; y += 2.2)
            p.drawLine(QPointF(26.2, y), QPointF(27.3, y));
        // Cover.
        QRectF cover(5.5, 1.5, 20, 23.5);
        QPainterPath cp;
        cp.addRoundedRect(cover, 2, 2);
        QLinearGradient cg(cover.topLeft(), cover.bottomRight());
        cg.setColorAt(0, QColor(58, 86, 150));
        cg.setColorAt(1, QColor(16, 24, 52));
        p.setPen(QPen(kGold, 1.2));
        p.setBrush(cg);
        p.drawPath(cp);
        // A dark translucent strip down the left side of the cover.
        p.fillRect(QRectF(6.2, 2.2, 2.4, 22.1), QColor(8, 12, 28, 170));
        // Gloss comes before the bolt so the bolt is not lightened.
        gloss(p, cp, cover);
        // Bolt.
        const QPainterPath bolt = boltPath(9.6, 4.6, 17.2);
        p.setPen(QPen(kInk, 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(goldFill(4.6, 21.8));
        p.drawPath(bolt);
    });
}

// PDF manual: a page with a folded corner and a "PDF" band.
QImage iconPdf()
{
    return drawIcon(33, 30, [](QPainter &p) {
        QPainterPath page;
        // The top right corner is cut off by six units each way; the fold triangle drawn next
        // fills that cut.
        page.moveTo(9, 1.2);
        page.lineTo(21.5, 1.2);
        page.lineTo(27.5, 7.2);
        page.lineTo(27.5, 27.6);
        page.lineTo(9, 27.6);
        page.closeSubpath();
        p.setPen(QPen(kInk, 1.2, Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin));
        p.setBrush(whiteFill(1, 28));
        p.drawPath(page);
        QPainterPath fold;
        fold.moveTo(21.5, 1.2);
        fold.lineTo(21.5, 7.2);
        fold.lineTo(27.5, 7.2);
        fold.closeSubpath();
        p.setBrush(QColor(190, 198, 214));
        p.drawPath(fold);
        p.setPen(QPen(QColor(140, 150, 175), 1.0));
        p.drawLine(QPointF(12, 5.5), QPointF(19, 5.5));
        p.drawLine(QPointF(12, 8.5), QPointF(24.5, 8.5));
        p.drawLine(QPointF(12, 11.5), QPointF(24.5, 11.5));
        p.drawLine(QPointF(12, 25), QPointF(24.5, 25));
        // The band.
        QRectF band(4.2, 13.6, 20.6, 9.2);
        p.setPen(QPen(kGold, 0.9));
        QLinearGradient bg(0, band.top(), 0, band.bottom());
        bg.setColorAt(0, QColor(46, 70, 130));
        bg.setColorAt(1, QColor(14, 22, 48));
        p.setBrush(bg);
        p.drawRoundedRect(band, 1.6, 1.6);
        QFont f = sansFont(7.6, true);
        f.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
        p.setFont(f);
        p.setPen(QColor(255, 255, 255));
        p.drawText(band.adjusted(0, -0.2, 0, 0), Qt::AlignCenter, QStringLiteral("PDF"));
    });
}

// Lottery history download: a cloud with a golden down arrow.
QImage iconDownload()
{
    return drawIcon(33, 30, [](QPainter &p) {
        QPainterPath cloud;
        cloud.addEllipse(QPointF(10.2, 13.6), 6.0, 5.6);
        QPainterPath a;
        a.addEllipse(QPointF(17.2, 9.4), 7.6, 7.2);
        QPainterPath b;
        b.addEllipse(QPointF(24.6, 13.8), 5.4, 5.2);
        QPainterPath base;
        base.addRoundedRect(QRectF(4.2, 12.5, 26, 7.2), 3.6, 3.6);
        // Joined into one outline so the stroke traces only the outer edge of the cloud, not the
        // overlaps inside it.
        cloud = cloud.united(a).united(b).united(base);
        p.setPen(QPen(kInk, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(whiteFill(2, 20));
        p.drawPath(cloud);

        QPainterPath arrow;
        // The shaft from 15.2 to 19.8 is centred on x 17.5, the x of the head's tip at y 27.8,
        // which hangs below the cloud's base at 19.7.
        arrow.moveTo(15.2, 10.0);
        arrow.lineTo(19.8, 10.0);
        arrow.lineTo(19.8, 19.4);
        arrow.lineTo(24.2, 19.4);
        arrow.lineTo(17.5, 27.8);
        arrow.lineTo(10.8, 19.4);
        arrow.lineTo(15.2, 19.4);
        arrow.closeSubpath();
        p.setPen(QPen(kInk, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(goldFill(10, 28));
        p.drawPath(arrow);
    });
}

// Web site: a navy globe with white meridians on a golden stand.
QImage iconGlobe()
{
    return drawIcon(34, 42, [](QPainter &p) {
        const QPointF c(17, 16.2);
        const qreal r = 13.0;
        // Stand: meridian ring, stem and foot.
        p.setPen(QPen(kInk, 1.0));
        p.setBrush(goldFill(36, 41));
        p.drawRoundedRect(QRectF(9.5, 36.0, 15, 4.4), 2.0, 2.0);
        p.drawRect(QRectF(15.6, 31.5, 2.8, 5.0));
        QPen ring(kInk, 3.4, Qt::SolidLine, Qt::RoundCap);
        // The ring arc is drawn twice, thick ink and then thinner gold, giving a gold ring with a
        // dark edge of 0.8 units on each side.
        p.setPen(ring);
        p.setBrush(Qt::NoBrush);
        const QRectF rr(c.x() - r - 2.6, c.y() - r - 2.6, 2 * (r + 2.6), 2 * (r + 2.6));
        // From 200 degrees through the bottom to 370, which is 10 degrees above three o'clock, at
        // 2.6 units outside the globe.
        p.drawArc(rr, 200 * 16, 170 * 16);
        p.setPen(QPen(kGold, 1.8, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(rr, 200 * 16, 170 * 16);

        QPainterPath globe;
        globe.addEllipse(c, r, r);
        p.setPen(QPen(kInk, 1.0));
        p.setBrush(navyBadge(c, r));
        p.drawPath(globe);

        p.save();
        // Clipped to the globe so the lines below end at its rim.
        p.setClipPath(globe);
        p.setPen(QPen(QColor(255, 255, 255, 225), 1.0));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(c, r * 0.42, r);
        p.drawLine(QPointF(c.x(), c.y() - r), QPointF(c.x(), c.y() + r));
        p.drawLine(QPointF(c.x() - r, c.y()), QPointF(c.x() + r, c.y()));
        for (qreal k : {-0.55, 0.55}) {
            const qreal yy = c.y() + k * r;
            // Half the width of the circle's chord at height k*r, so each latitude meets the rim;
            // for k 0.55 that is about 0.835r, near 10.9 units.
            const qreal hw = r * std::sqrt(1 - k * k);
            QPainterPath lat;
            lat.moveTo(c.x() - hw, yy);
            // The control point bends each curve 1.6 units away from the equator.
            lat.quadTo(c.x(), yy + (k < 0 ? -1.6 : 1.6), c.x() + hw, yy);
            p.drawPath(lat);
        }
        p.restore();
        // Gloss and the gold outline come after the clip is restored; the outline also covers the
        // clipped line ends.
        gloss(p, globe, globe.boundingRect());
        p.setPen(QPen(kGold, 1.3));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(c, r, r);

        // Compass needle across the globe.
        p.save();
        p.translate(c);
        // The needle is built in a frame rotated 40 degrees about the centre, so north points up
        // and to the right.
        p.rotate(40);
        QPainterPath north, south;
        north.moveTo(0, -r * 0.92);
        north.lineTo(2.6, 0);
        north.lineTo(-2.6, 0);
        north.closeSubpath();
        south.moveTo(0, r * 0.92);
        south.lineTo(2.6, 0);
        south.lineTo(-2.6, 0);
        south.closeSubpath();
        p.setPen(QPen(kInk, 0.9, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        // Gradient coordinates are in the rotated frame and span the north half, from -r to 0.
        p.setBrush(goldFill(-r, 0));
        p.drawPath(north);
        p.setBrush(QColor(245, 245, 250));
        p.drawPath(south);
        p.setBrush(kInk);
        p.drawEllipse(QPointF(0, 0), 1.2, 1.2);
        p.restore();
    });
}

// Tip arrows: a golden triangle with a dark outline.
QImage iconArrow(bool right)
{
    return drawIcon(16, 16, [right](QPainter &p) {
        if (right) {
            // Mirrors x to 16 - x, so the tip at 3.2 moves to 12.8; drawIcon applies the shadow
            // offset afterwards, so the shadow still falls right and down for both arrows.
            p.translate(16, 0);
            p.scale(-1, 1);
        }
        QPainterPath t;
        t.moveTo(3.2, 7.6);
        t.lineTo(11.6, 2.4);
        t.lineTo(11.6, 12.8);
        t.closeSubpath();
        p.setPen(QPen(kInk, 1.1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(goldFill(2.4, 12.8));
        p.drawPath(t);
    }, 0.5);
}

// Application icon: a maroon tile with a white lottery ball marked "Q".
QImage iconApp()
{
    return drawIcon(64, 64, [](QPainter &p) {
        QRectF tile(3, 2.5, 57, 57);
        QPainterPath tp;
        tp.addRoundedRect(tile, 12, 12);
        QLinearGradient tg(0, tile.top(), 0, tile.bottom());
        tg.setColorAt(0, QColor(176, 22, 28));
        tg.setColorAt(1, QColor(96, 0, 0));
        p.setPen(QPen(kGold, 2.0));
        p.setBrush(tg);
        p.drawPath(tp);
        gloss(p, tp, tile);

        const QPointF c(31.5, 31);
        const qreal r = 19.5;
        QRadialGradient ball(c, r, c + QPointF(-7, -8));
        ball.setColorAt(0, QColor(255, 255, 255));
        ball.setColorAt(0.7, QColor(232, 234, 240));
        ball.setColorAt(1, QColor(170, 172, 186));
        p.setPen(QPen(QColor(60, 0, 0, 160), 1.0));
        p.setBrush(ball);
        p.drawEllipse(c, r, r);
        QPainterPath q;
        // The glyph is laid out at the origin and then moved so that the centre of its bounding
        // box sits 1.5 units below the ball's centre.
        q.addText(QPointF(0, 0), sansFont(27, true), QStringLiteral("Q"));
        const QRectF qb = q.boundingRect();
        q.translate(c.x() - qb.center().x(), c.y() - qb.center().y() + 1.5);
        p.fillPath(q, QColor(128, 0, 0));
        // Stroking the same path in the same colour thickens the letter by 0.8 units on each side.
        p.strokePath(q, QPen(QColor(128, 0, 0), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // A golden star on the ball's shoulder.
        QPainterPath star;
        const QPointF sc(47, 15.5);
        for (int i = 0; i < 10; ++i) {
            // Ten points 36 degrees apart, starting straight up and alternating radius 7 and 2.9,
            // give a five-pointed star.
            const qreal ang = -M_PI / 2 + i * M_PI / 5;
            const qreal rad = (i % 2 == 0) ? 7.0 : 2.9;
            const QPointF pt(sc.x() + rad * std::cos(ang), sc.y() + rad * std::sin(ang));
            if (i == 0)
                star.moveTo(pt);
            else
                star.lineTo(pt);
        }
        star.closeSubpath();
        p.setPen(QPen(QColor(90, 40, 0), 0.9, Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin));
        p.setBrush(goldFill(8, 23));
        p.drawPath(star);
    }, 0.35);
}

}  // namespace assets
