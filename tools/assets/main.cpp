// make_assets: draws the pictures of the Quillon start program (the main
// window's backdrop, the five action-panel icons, the tip arrows and the
// application icon) and the two sample PDF manuals of the demo installation.
//
// Usage: make_assets <output root>
//   writes <root>/resources/images/*.png and <root>/demo/manuals/*.pdf
// Usage: make_assets --scale 2 <folder>
//   writes the same pictures drawn at twice the pixels, as
//   <folder>/images/*@2x.png, for scaled screens (the build does this)
// Usage: make_assets --app-icons <folder> <size>...
//   writes the application icon at each size (in pixels, square) as
//   <folder>/<size>x<size>/quillon-quilo.png, for the desktop's icon theme
//   (the build does this for the installer): drawn once at 256 pixels and
//   shrunk, so every size shows the same picture
//
// Everything is drawn with QPainter from code, so the output is the same on
// every run (a fixed random seed places the soft lights).

#include "assets.h"

using namespace assets;

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString preview;
    if (args.size() == 3 && args.at(0) == QLatin1String("--scale")) {
        bool number = false;
        const int scale = args.at(1).toInt(&number);
        if (!number || scale < 2) {
            std::fprintf(stderr, "make_assets: --scale takes a whole number of 2 or more\n");
            return 2;
        }
        registerFonts();
        gScale = scale;
        const QString images = QDir(args.at(2)).absolutePath() + QStringLiteral("/images/");
        const QString suffix = QStringLiteral("@%1x.png").arg(scale);
        bool ok = true;
        ok &= savePng(makeBackdrop(), images + QStringLiteral("backdrop") + suffix);
        ok &= savePng(iconStart(), images + QStringLiteral("panel1") + suffix);
        ok &= savePng(iconGuide(), images + QStringLiteral("panel2") + suffix);
        ok &= savePng(iconPdf(), images + QStringLiteral("panel3") + suffix);
        ok &= savePng(iconDownload(), images + QStringLiteral("panel4") + suffix);
        ok &= savePng(iconGlobe(), images + QStringLiteral("panel5") + suffix);
        ok &= savePng(iconArrow(false), images + QStringLiteral("arrow_left") + suffix);
        ok &= savePng(iconArrow(true), images + QStringLiteral("arrow_right") + suffix);
        ok &= savePng(iconApp(), images + QStringLiteral("quilo") + suffix);
        return ok ? 0 : 1;
    }
    if (args.size() >= 3 && args.at(0) == QLatin1String("--app-icons")) {
        registerFonts();
        constexpr int kLargest = 256;
        gScale = kLargest / 64.0;
        const QImage largest = iconApp();
        const QString folder = QDir(args.at(1)).absolutePath();
        bool ok = true;
        for (const QString &arg : args.mid(2)) {
            bool number = false;
            const int size = arg.toInt(&number);
            if (!number || size < 1 || size > kLargest) {
                std::fprintf(stderr, "make_assets: an icon size is a whole number from 1 to %d, not \"%s\"\n",
                             kLargest, qPrintable(arg));
                return 2;
            }
            QImage icon = size == kLargest ? largest
                                           : largest.scaled(size, size, Qt::IgnoreAspectRatio,
                                                            Qt::SmoothTransformation);
            icon.setDevicePixelRatio(1.0);
            ok &= savePng(icon, QStringLiteral("%1/%2x%2/quillon-quilo.png").arg(folder).arg(size));
        }
        return ok ? 0 : 1;
    }
    if (args.size() == 3 && args.at(0) == QLatin1String("--preview")) {
        preview = QDir(args.at(1)).absolutePath();
        args = args.mid(2);
    }
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: make_assets [--preview <folder>] <output root>\n"
                             "       make_assets --scale 2 <folder>\n"
                             "       make_assets --app-icons <folder> <size>...\n"
                             "  writes resources/images/*.png and demo/manuals/*.pdf under the root;\n"
                             "  with --preview the manual pages go to the folder as PNG pictures instead\n");
        return 2;
    }
    registerFonts();
    const QString root = QDir(args.at(0)).absolutePath();
    const QString images = root + QStringLiteral("/resources/images/");

    bool ok = true;
    const QImage backdrop = makeBackdrop();
    ok &= savePng(backdrop, images + QStringLiteral("backdrop.png"));
    ok &= savePng(iconStart(), images + QStringLiteral("panel1.png"));
    ok &= savePng(iconGuide(), images + QStringLiteral("panel2.png"));
    ok &= savePng(iconPdf(), images + QStringLiteral("panel3.png"));
    ok &= savePng(iconDownload(), images + QStringLiteral("panel4.png"));
    ok &= savePng(iconGlobe(), images + QStringLiteral("panel5.png"));
    ok &= savePng(iconArrow(false), images + QStringLiteral("arrow_left.png"));
    ok &= savePng(iconArrow(true), images + QStringLiteral("arrow_right.png"));
    ok &= savePng(iconApp(), images + QStringLiteral("quilo.png"));

    ok &= writeGuide(root + QStringLiteral("/demo/manuals/quiloguide.pdf"), backdrop, preview);
    ok &= writeManual(root + QStringLiteral("/demo/manuals/quilo.pdf"), backdrop, preview);
    return ok ? 0 : 1;
}
