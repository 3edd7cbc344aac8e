// The backdrop of the main window and the About box (697 x 542).
#include "assets.h"

namespace assets {

// ---------------------------------------------------------------------------
// Backdrop of the main window's big panel (697 x 542)
// ---------------------------------------------------------------------------

QImage makeBackdrop()
{
    // Everything below is in 1x picture units. blankLayer carries gScale, so the same code also
    // draws the @2x picture.
    const int W = 697, H = 542;
    QImage img = blankLayer(W, H);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    // Deep night-blue base.
    {
        QLinearGradient g(0, 0, 0, H);
        g.setColorAt(0.00, QColor(7, 12, 27));
        g.setColorAt(0.20, QColor(13, 25, 54));
        g.setColorAt(0.55, QColor(10, 19, 41));
        g.setColorAt(1.00, QColor(4, 6, 13));
        p.fillRect(img.rect(), g);
        // The glows come after the gradient so they tint it, centred at the top left, the top
        // right and the middle.
        radialGlow(p, QPointF(150, 72), 380, QColor(42, 78, 150, 120));
        radialGlow(p, QPointF(610, 92), 250, QColor(150, 34, 28, 80));
        radialGlow(p, QPointF(300, 330), 330, QColor(26, 58, 118, 70));
    }

    // Number grid and chart lines, faded out towards the title and the bands.
    {
        QImage grid = blankLayer(W, H);
        QPainter g(&grid);
        g.setRenderHint(QPainter::Antialiasing);
        const qreal cell = 27.0;
        g.setPen(QPen(QColor(150, 180, 235, 22), 1.0));
        // Lines sit on half-pixel offsets, so a 1-pixel line falls on pixel centres and stays
        // crisp under antialiasing. The spacing is 27.
        for (qreal x = 4.5; x < W; x += cell)
            g.drawLine(QPointF(x, 0), QPointF(x, H));
        for (qreal y = 14.5; y < H; y += cell)
            g.drawLine(QPointF(0, y), QPointF(W, y));
        g.setFont(sansFont(9));
        g.setPen(QColor(170, 200, 255, 34));
        int n = 1;
        for (qreal y = 14.5; y < H; y += cell)
            for (qreal x = 4.5; x < W; x += cell) {
                g.drawText(QRectF(x + 2, y + 1, cell - 4, 11), Qt::AlignLeft | Qt::AlignTop,
                           QString::number(n));
                // The count cycles from 1 to 49, since 49 % 49 + 1 = 1. Cells are numbered row by
                // row.
                n = n % 49 + 1;
            }
        // A few "hot" numbers ringed, as an analyst would mark them.
        Rng r(7);
        g.setPen(QPen(QColor(255, 204, 51, 60), 1.2));
        g.setBrush(Qt::NoBrush);
        // The fixed seed puts the 26 rings on the same cells every time. cx runs 0..25 (W/cell ≈
        // 25.8) and cy runs 1..20 (H/cell ≈ 20.07), so the top row is never ringed.
        for (int i = 0; i < 26; ++i) {
            const int cx = int(r.range(0, W / cell));
            const int cy = int(r.range(1, H / cell));
            // The +9 and +7 offsets centre the ring on the number at the cell's top left rather
            // than on the cell itself.
            g.drawEllipse(QPointF(4.5 + cx * cell + 9, 14.5 + cy * cell + 7), 8.5, 7.0);
        }
        // Fade: light in the middle band, none under the title and the bottom text.
        g.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        // DestinationIn keeps the grid only as far as the fade is opaque. Alpha is 0 at the top,
        // 40 at 22% of the height, full from 30% to 80%, and 0 again from 87%.
        QLinearGradient fade(0, 0, 0, H);
        fade.setColorAt(0.00, QColor(0, 0, 0, 0));
        fade.setColorAt(0.22, QColor(0, 0, 0, 40));
        fade.setColorAt(0.30, QColor(0, 0, 0, 255));
        fade.setColorAt(0.80, QColor(0, 0, 0, 255));
        fade.setColorAt(0.87, QColor(0, 0, 0, 0));
        fade.setColorAt(1.00, QColor(0, 0, 0, 0));
        g.fillRect(grid.rect(), fade);
        g.end();
        blurImage(grid, 0);
        p.drawImage(0, 0, grid);
    }

    // Frequency chart: a glowing line with a soft fill, across the middle.
    {
        QImage chart = blankLayer(W, H);
        QPainter c(&chart);
        c.setRenderHint(QPainter::Antialiasing);
        Rng r(31);
        QPainterPath line;
        qreal y = 300;
        // Every 23 pixels from -10 to W+10, the line takes a random step of up to ±38, clamped to
        // 200..430. Starting and ending outside the picture hides the path's ends.
        for (int x = -10; x <= W + 10; x += 23) {
            y += r.range(-38, 38);
            y = std::clamp(y, 200.0, 430.0);
            if (x == -10)
                line.moveTo(x, y);
            else
                line.lineTo(x, y);
        }
        // The fill copies the line and closes it along the bottom edge, giving the area under the
        // curve.
        QPainterPath fill = line;
        fill.lineTo(W + 10, H);
        fill.lineTo(-10, H);
        fill.closeSubpath();
        QLinearGradient fg(0, 200, 0, 470);
        fg.setColorAt(0, QColor(255, 204, 51, 34));
        fg.setColorAt(1, QColor(255, 204, 51, 0));
        c.setPen(Qt::NoPen);
        c.setBrush(fg);
        c.drawPath(fill);
        c.setBrush(Qt::NoBrush);
        c.setPen(QPen(QColor(255, 196, 60, 110), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        c.drawPath(line);
        c.end();
        // The sharp chart is drawn over a blurred copy of itself, and that copy is the glow.
        QImage glow = chart;
        blurImage(glow, 4);
        p.drawImage(0, 0, glow);
        p.drawImage(0, 0, chart);

        // Frequency bars along the lower band, very quiet.
        Rng rb(99);
        p.setPen(Qt::NoPen);
        // Bars are 7 wide every 11 pixels and stand on y 462, with heights from 10 to 58. Each
        // fades to transparent at its base.
        for (int x = 6; x < W; x += 11) {
            const qreal hgt = rb.range(10, 58);
            QLinearGradient bg(0, 462 - hgt, 0, 462);
            bg.setColorAt(0, QColor(120, 160, 240, 30));
            bg.setColorAt(1, QColor(120, 160, 240, 0));
            p.setBrush(bg);
            p.drawRect(QRectF(x, 462 - hgt, 7, hgt));
        }
    }

    // Bokeh: out-of-focus lights, blurred.
    {
        QImage bokeh = blankLayer(W, H);
        QPainter b(&bokeh);
        b.setRenderHint(QPainter::Antialiasing);
        Rng r(2026);
        const QColor palette[] = {QColor(255, 204, 51), QColor(255, 150, 60), QColor(120, 165, 255),
                                  QColor(255, 255, 255), QColor(223, 40, 40), QColor(90, 200, 255)};
        for (int i = 0; i < 70; ++i) {
            const QPointF c(r.range(-20, W + 20), r.range(20, H - 40));
            const qreal rad = r.range(4, 26);
            // int of a value below 6 gives 0..5, and % 6 holds that range.
            QColor col = palette[int(r.range(0, 6)) % 6];
            const int alpha = int(r.range(14, 52));
            QRadialGradient g(c, rad);
            QColor a = col, e = col;
            a.setAlpha(alpha);
            // The rim, from 0.82 to 0.95 of the radius, is up to twice the centre's alpha, capped
            // at 255, before it fades out. This gives the bright edge of an out-of-focus light.
            e.setAlpha(std::min(255, alpha * 2));
            g.setColorAt(0.0, a);
            g.setColorAt(0.82, a);
            g.setColorAt(0.95, e);
            QColor z = col;
            z.setAlpha(0);
            g.setColorAt(1.0, z);
            b.setPen(Qt::NoPen);
            b.setBrush(g);
            b.drawEllipse(c, rad, rad);
        }
        b.end();
        blurImage(bokeh, 2);
        p.save();
        // Screen only lightens, so the lights brighten the base without darkening anything.
        p.setCompositionMode(QPainter::CompositionMode_Screen);
        p.drawImage(0, 0, bokeh);
        p.restore();
    }

    // Lottery balls at the right of the title band, at several depths.
    {
        struct Ball {
            QPointF c;
            qreal r;
            QColor col;
            int num;
            int blur;
        };
        // The blur radius stands for depth: a larger blur means the ball sits further back.
        const Ball balls[] = {
            {{690, 58}, 30, QColor(40, 110, 210), 42, 5},
            {{478, 112}, 24, QColor(30, 150, 90), 23, 4},
            {{612, 108}, 36, QColor(200, 20, 30), 7, 2},
            {{545, 72}, 27, QColor(235, 170, 20), 19, 1},
            {{665, 133}, 25, QColor(120, 50, 170), 36, 3},
        };
        // Each ball gets its own layers so it can take its own blur radius.
        for (const Ball &bl : balls) {
            QImage layer = blankLayer(W, H);
            QPainter b(&layer);
            b.setRenderHint(QPainter::Antialiasing);
            b.setRenderHint(QPainter::TextAntialiasing);
            drawBall(b, bl.c, bl.r, bl.col, bl.num);
            b.end();
            // A soft shadow-glow under the ball lifts it from the background.
            QImage halo = blankLayer(W, H);
            {
                QPainter h(&halo);
                h.setRenderHint(QPainter::Antialiasing);
                // The halo is centred 15% of the radius below the ball and reaches 1.4 radii, so
                // it shows mostly beneath the ball.
                radialGlow(h, bl.c + QPointF(0, bl.r * 0.15), bl.r * 1.4, QColor(0, 0, 0, 70));
            }
            // The halo goes down unblurred and before the ball, so the ball covers its centre.
            p.drawImage(0, 0, halo);
            blurImage(layer, bl.blur);
            p.save();
            // Opacity falls as blur grows. Blur 1 gives 0.55 + 0.08*4 = 0.87, and blur 5 gives
            // 0.55.
            p.setOpacity(0.55 + 0.08 * (5 - bl.blur));
            p.drawImage(0, 0, layer);
            p.restore();
        }
    }

    // Darker bands where white labels sit: top strip and bottom band; and a
    // gentle vignette at the edges.
    {
        // The top strip is 36 pixels high and darkest at the top edge.
        QLinearGradient top(0, 0, 0, 36);
        top.setColorAt(0, QColor(0, 0, 0, 170));
        top.setColorAt(0.7, QColor(0, 0, 0, 90));
        top.setColorAt(1, QColor(0, 0, 0, 0));
        p.fillRect(QRect(0, 0, W, 36), top);
        // The bottom band covers 455 to 542, 87 pixels. It reaches alpha 150 a fifth of the way
        // down and 200 at the bottom.
        QLinearGradient bot(0, 455, 0, H);
        bot.setColorAt(0, QColor(0, 0, 0, 0));
        bot.setColorAt(0.2, QColor(0, 0, 0, 150));
        bot.setColorAt(1, QColor(0, 0, 0, 200));
        p.fillRect(QRect(0, 455, W, H - 455), bot);

        // The vignette is centred a little left of and above the middle. It is clear inside 60% of
        // its radius, and beyond W*0.78 the end colour spreads on.
        QRadialGradient vig(QPointF(W * 0.45, H * 0.42), W * 0.78);
        vig.setColorAt(0.6, QColor(0, 0, 0, 0));
        vig.setColorAt(1.0, QColor(0, 0, 0, 120));
        p.fillRect(img.rect(), vig);

        // A thin golden hairline at the very top ties the panel to the
        // window's maroon strip.
        QLinearGradient hair(0, 0, W, 0);
        hair.setColorAt(0, QColor(255, 204, 51, 0));
        hair.setColorAt(0.25, QColor(255, 204, 51, 90));
        hair.setColorAt(0.75, QColor(255, 204, 51, 90));
        hair.setColorAt(1, QColor(255, 204, 51, 0));
        // The hairline is the top pixel row only, and it is transparent at both ends.
        p.fillRect(QRectF(0, 0, W, 1), hair);
    }

    // Word mark and tagline.
    {
        // This is extra outline width, in pixels, stroked around the glyphs to thicken them.
        const qreal kEmbolden = 2.0;
        QFont big = sansFont(52, true);
        big.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
        const QPointF base(24, 94);
        QPainterPath word;
        word.addText(base, big, QStringLiteral("Quillon"));
        // The word's bounds place the trademark sign 4 pixels after its right edge and 30 above
        // the baseline. They also span the gold gradient.
        const QRectF wb = word.boundingRect();
        QPainterPath tm;
        tm.addText(QPointF(wb.right() + 4, base.y() - 30), sansFont(15, true), QString(QChar(0x2122)));

        // Shadow and warm glow.
        QImage shadow = blankLayer(W, H);
        {
            QPainter s(&shadow);
            s.setRenderHint(QPainter::Antialiasing);
            // The shadow is offset 2 right and 3 down.
            s.translate(2, 3);
            s.fillPath(word, QColor(0, 0, 0, 230));
            // The shadow is stroked one pixel wider than the gold stroke, so it covers the
            // thickened glyphs.
            s.strokePath(word, QPen(QColor(0, 0, 0, 230), kEmbolden + 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            s.fillPath(tm, QColor(0, 0, 0, 200));
        }
        blurImage(shadow, 3);
        p.drawImage(0, 0, shadow);
        QImage glow = blankLayer(W, H);
        {
            QPainter s(&glow);
            s.setRenderHint(QPainter::Antialiasing);
            s.fillPath(word, QColor(255, 190, 60, 110));
            s.strokePath(word, QPen(QColor(255, 190, 60, 110), kEmbolden, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        }
        // The wide blur of 7 spreads the warm glow well beyond the glyphs.
        blurImage(glow, 7);
        p.save();
        p.setCompositionMode(QPainter::CompositionMode_Screen);
        p.drawImage(0, 0, glow);
        p.restore();

        // The gradient spans the word's own bounds, so the light top and dark bottom follow the
        // glyph height.
        QLinearGradient gold(0, wb.top(), 0, wb.bottom());
        gold.setColorAt(0.00, QColor(255, 244, 196));
        gold.setColorAt(0.45, QColor(255, 214, 80));
        gold.setColorAt(0.55, QColor(255, 196, 40));
        gold.setColorAt(1.00, QColor(214, 140, 20));
        // The wine Tahoma Bold is light; a stroke of the glyph outlines in the
        // same gold gives the word mark its weight, over a thin dark edge.
        p.strokePath(word, QPen(QColor(70, 36, 0, 170), kEmbolden + 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The order is dark stroke, fill, then gold stroke. The dark stroke is 3 wide and the gold
        // one 2, so half a pixel of dark edge stays outside the gold on each side.
        p.fillPath(word, gold);
        p.strokePath(word, QPen(QBrush(gold), kEmbolden, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.fillPath(tm, QColor(255, 224, 140));

        // Golden rule and tagline.
        QLinearGradient rule(24, 0, 400, 0);
        rule.setColorAt(0, QColor(255, 204, 51, 210));
        rule.setColorAt(1, QColor(255, 204, 51, 0));
        // The rule starts at x 26 and runs to 400, where its gradient reaches transparency.
        p.fillRect(QRectF(26, 103, 374, 1.2), rule);

        QFont tag = sansFont(15);
        tag.setLetterSpacing(QFont::AbsoluteSpacing, 1.0);
        QPainterPath tagPath;
        tagPath.addText(QPointF(27, 122), tag, QStringLiteral("Lottery analysis for the serious player"));
        QImage ts = blankLayer(W, H);
        {
            QPainter s(&ts);
            s.setRenderHint(QPainter::Antialiasing);
            // The tagline's shadow is offset 1 right and 1.5 down.
            s.translate(1, 1.5);
            s.fillPath(tagPath, QColor(0, 0, 0, 220));
        }
        blurImage(ts, 1);
        p.drawImage(0, 0, ts);
        // The tagline text goes on top of its own blurred shadow.
        p.fillPath(tagPath, QColor(236, 242, 255));

        // Small maker line above the word mark.
        QFont maker = sansFont(11, true);
        maker.setLetterSpacing(QFont::AbsoluteSpacing, 3.0);
        p.setFont(maker);
        p.setPen(QColor(180, 200, 240, 200));
        // The maker line is drawn plainly, with no shadow or glow, at baseline 44.
        p.drawText(QPointF(28, 44), QStringLiteral("MARROWBY"));
    }

    p.end();
    // RGB32 drops alpha. The base gradient filled every pixel, so the backdrop is opaque.
    return img.convertToFormat(QImage::Format_RGB32);
}

}  // namespace assets
