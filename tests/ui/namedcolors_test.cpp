/*
 * Looks up colours by name and scheme and measures their contrast, then draws symbols to images
 * and counts or samples the painted pixels. The symbol tests that need known files write small
 * SVGs into a temporary folder, point the shared search paths at it, and gather their results
 * while it is in place. They then set the paths to an empty list before checking, so a failed
 * check can't leave the temporary folder in use for the tests after it. Two tests look for an
 * installed Breeze theme and ask less, or nothing, without it.
 */
#include "ui/namedcolors.h"
#include "ui/symbols.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velmora;

// The list is compared in both directions: each required name must resolve in both schemes, and
// each name from all() must be in the list. A colour added to the enum therefore fails here until
// it is added to the list too.
TEST(NamedColors, EveryNameTheInterfaceUsesHasALightAndADarkValue) {
    const QStringList required{"TextPrimary",      "TextSecondary",  "TextTertiary",  "TextOnAccent", "Accent",
                               "AccentFill",       "Attention",      "AttentionSoft", "Highlight",    "LineFocus",
                               "LineHairline",     "LineStrong",     "PinTint",       "Scrim",        "SurfaceCapsule",
                               "SurfaceChip",      "SurfaceContent", "SurfaceHover",  "SurfacePanel", "SurfacePressed",
                               "SurfaceSelection", "SurfaceSidebar", "SurfaceSunken"};
    for (const QString &name : required) {
        for (ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark}) {
            const auto color = NamedColors::color(name, scheme);
            // Stops the test on a missing colour, because the next line dereferences the optional.
            ASSERT_TRUE(color.has_value()) << name.toStdString();
            EXPECT_TRUE(color->isValid()) << name.toStdString();
        }
    }
    for (ColorName name : NamedColors::all())
        EXPECT_TRUE(required.contains(toString(name))) << toString(name).toStdString();
    // PinTint1 to PinTint9 are looked up by string. They are not in the required list, so they
    // would fail the check above if all() returned them.
    for (int digit = 1; digit <= 9; ++digit)
        EXPECT_TRUE(NamedColors::color(QStringLiteral("PinTint%1").arg(digit), ColorScheme::Dark).has_value());
    EXPECT_EQ(NamedColors::color(QStringLiteral("NoSuchColour"), ColorScheme::Light), std::nullopt);
}

TEST(NamedColors, TextStaysReadableOnItsSurfaceInBothAppearances) {
    // A contrast ratio below 4.5 makes body text hard to read; check the pairs the kit draws.
    auto luminance = [](const QColor &c) {
        // Undoes the sRGB transfer curve, since the weights below apply to linear light; very dark
        // values lie on its straight part.
        auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    // The lighter colour goes on top, so the order of the arguments doesn't matter. The 0.05 keeps
    // the divisor above zero for black: white on black gives 1.05 / 0.05 = 21, and two equal
    // colours give 1.
    auto contrast = [&](const QColor &a, const QColor &b) {
        const double la = luminance(a), lb = luminance(b);
        return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
    };
    // Text first, then the surface it lies on. TextOnAccent is measured on AccentFill, not on
    // Accent, which is itself a text colour here.
    const std::pair<ColorName, ColorName> pairs[] = {
        {ColorName::TextPrimary, ColorName::SurfaceContent}, {ColorName::TextSecondary, ColorName::SurfaceContent},
        {ColorName::Accent, ColorName::SurfaceContent},      {ColorName::TextOnAccent, ColorName::AccentFill},
        {ColorName::TextPrimary, ColorName::AttentionSoft},
    };
    for (ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark}) {
        for (const auto &[text, surface] : pairs) {
            EXPECT_GE(contrast(NamedColors::color(text, scheme), NamedColors::color(surface, scheme)), 4.5)
                << toString(text).toStdString() << " on " << toString(surface).toStdString() << " "
                << toString(scheme).toStdString();
        }
    }
}

TEST(Symbols, EverySymbolOfTheTableDrawsFromTheIconThemeOrTheKitsOwnFile) {
    for (const QString &symbol : Symbols::names()) {
        const QString path = Symbols::filePath(symbol, 16);
        // A file is demanded for each symbol only where Breeze is installed; elsewhere an empty
        // path is accepted and the symbol skipped.
        if (QDir(QStringLiteral("/usr/share/icons/breeze")).exists()) {
            EXPECT_FALSE(path.isEmpty()) << symbol.toStdString();
        }
        if (path.isEmpty())
            continue;
        // Pure red makes the tint easy to tell: any green left in a covered pixel comes from the
        // file's own colours.
        const QImage image = Symbols::pixmap(symbol, 16, Qt::red).toImage();
        int painted = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                if (pixel.alpha() > 0) {
                    ++painted;
                    // Tinted: every covered pixel is the one colour.
                    EXPECT_GT(pixel.red(), 200) << symbol.toStdString();
                    EXPECT_EQ(pixel.green(), 0) << symbol.toStdString();
                }
            }
        }
        // A blank picture would pass the pixel checks above without running one of them, so some
        // painted area is required as well.
        EXPECT_GT(painted, 4) << symbol.toStdString();
    }
}

TEST(Symbols, WithoutAnIconThemeAReadableGlyphStandsIn) {
    QTemporaryDir empty;
    // An empty folder as the only search path means that no theme file can be found, whatever the
    // machine has installed.
    Symbols::setThemeSearchPaths({empty.path()});
    const QString path = Symbols::filePath(QStringLiteral("doc.on.doc"), 16);
    const QImage image = Symbols::pixmap(QStringLiteral("doc.on.doc"), 16, Qt::black).toImage();
    // A name outside the table must still draw something visible instead of an empty picture.
    const QImage unknown = Symbols::pixmap(QStringLiteral("no.such.symbol"), 16, Qt::black).toImage();
    Symbols::setThemeSearchPaths({});
    EXPECT_TRUE(path.isEmpty());
    auto painted = [](const QImage &img) {
        int count = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                count += img.pixelColor(x, y).alpha() > 0;
        return count;
    };
    EXPECT_GT(painted(image), 4);
    EXPECT_GT(painted(unknown), 4);
    EXPECT_FALSE(Symbols::fallbackGlyph(QStringLiteral("doc.on.doc")).isEmpty());
}

TEST(Symbols, LineArtIsScaledUpRatherThanAFullColourDrawingTinted) {
    // The line art takes its colour from the ColorScheme-Text class and currentColor, while the
    // other drawing has fixed fills. The same two drawings go into folders of all sizes, so the
    // viewBox says nothing about the size a file stands for.
    const QByteArray lineArt =
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 22 22"><style>.ColorScheme-Text{color:#232629;}</style>)"
        R"(<path class="ColorScheme-Text" style="fill:currentColor" d="M3 3h16v2H3z"/></svg>)";
    const QByteArray colour =
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 32 32"><path fill="#1d99f3" d="M0 0h32v32H0z"/>)"
        R"(<path fill="#fcfcfc" d="M4 4h8v8H4z"/><path fill="#d35400" d="M20 20h8v8h-8z"/></svg>)";
    struct Case {
        const char *name;
        std::vector<std::pair<int, bool>> files; // size, is line art
        int box;
        int expected;
    };
    // Line art wins over colour at any size. Within the kind chosen, the smallest size at or above
    // the box is taken, else the largest below it. For a box of 25, line art at 16 and 22 gives 22
    // even with colour at 32; add line art at 32 and that is taken.
    const std::vector<Case> cases{
        {"line art below the box wins over colour above it",
         {{16, true}, {22, true}, {32, false}, {64, false}},
         25,
         22},
        {"the closest line art at or above the box", {{16, true}, {22, true}, {32, true}, {64, false}}, 25, 32},
        {"the largest line art below a big box", {{16, true}, {22, true}, {48, false}}, 40, 22},
        {"colour only when there is nothing else", {{32, false}, {64, false}}, 25, 32},
        {"the largest colour drawing below a big box", {{16, false}, {22, false}}, 40, 22},
        {"line art past colour of the closest size", {{16, true}, {22, false}, {32, false}}, 22, 16},
        {"small boxes keep their own size", {{16, true}, {22, true}, {64, false}}, 16, 16},
    };
    for (const Case &c : cases) {
        // A new folder for each case keeps the files of the case before out of the choice.
        QTemporaryDir theme;
        for (const auto &[size, isLineArt] : c.files) {
            const QString folder = theme.filePath(QStringLiteral("breeze/actions/%1").arg(size));
            ASSERT_TRUE(QDir().mkpath(folder));
            // The symbol "house" is looked up under the file name go-home. The file closes at the
            // end of each turn, so its content is on disk before the lookup.
            QFile file(folder + QStringLiteral("/go-home.svg"));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(isLineArt ? lineArt : colour);
        }
        Symbols::setThemeSearchPaths({theme.path()});
        const QString path = Symbols::filePath(QStringLiteral("house"), c.box);
        Symbols::setThemeSearchPaths({});
        EXPECT_EQ(path.toStdString(),
                  theme.filePath(QStringLiteral("breeze/actions/%1/go-home.svg").arg(c.expected)).toStdString())
            << c.name;
    }
}

// Breeze has the two opposite arrows of "swap" only standing up: the Translate panes sit side by
// side, so the drawing is turned a quarter. Other symbols are drawn as the file has them.
TEST(Symbols, ADrawingOnItsSideIsTurnedAndOthersAreNot) {
    // A bar along the top edge.
    const QByteArray bar =
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16"><style>.ColorScheme-Text{color:#232629;}</style>)"
        R"(<path class="ColorScheme-Text" style="fill:currentColor" d="M0 0h16v4H0z"/></svg>)";
    QTemporaryDir theme;
    const QString folder = theme.filePath(QStringLiteral("breeze/actions/16"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // Both files hold the same bar, so a difference between the two pictures can only come from
    // how the symbol is drawn.
    for (const char *name : {"reverse", "go-home"}) {
        QFile file(folder + QStringLiteral("/%1.svg").arg(QLatin1String(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bar);
    }
    Symbols::setThemeSearchPaths({theme.path()});
    const QImage swap = Symbols::pixmap(QStringLiteral("arrow.left.arrow.right"), 16, Qt::black).toImage();
    const QImage house = Symbols::pixmap(QStringLiteral("house"), 16, Qt::black).toImage();
    Symbols::setThemeSearchPaths({});
    // More than half opaque counts as covered, so a faint edge pixel doesn't.
    const auto covered = [](const QImage &image, int x, int y) { return image.pixelColor(x, y).alpha() > 128; };
    // Turned clockwise, the top bar runs down the right edge.
    EXPECT_TRUE(covered(swap, 14, 8));
    // The bar is 4 of 16 units thick. Unturned it covers rows 0 to 3, which include (8, 1); turned
    // clockwise it covers columns 12 to 15, which include (14, 8). A turn the other way would
    // cover columns 0 to 3 and fail the check above.
    EXPECT_FALSE(covered(swap, 8, 1));
    EXPECT_TRUE(covered(house, 8, 1));
    EXPECT_FALSE(covered(house, 14, 8));
}

TEST(Symbols, TintedSymbolsKeepTheirShapeAtEverySize) {
    if (!QDir(QStringLiteral("/usr/share/icons/breeze")).exists())
        GTEST_SKIP() << "the Breeze icon theme is not installed";
    // Share of the box a tinted symbol covers; a full-colour drawing tinted covers far more than
    // the same symbol's line art.
    auto coverage = [](const QString &symbol, int size) {
        // Adds up opacity instead of counting pixels, so a half-covered edge pixel counts as half.
        // Divided by the picture's area, the result can be compared between sizes.
        const QImage image = Symbols::pixmap(symbol, size, Qt::black).toImage();
        qreal covered = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                covered += image.pixelColor(x, y).alphaF();
        return covered / (image.width() * image.height());
    };
    for (const QString &symbol : Symbols::names()) {
        // The drawing at 16 is the measure for the others: a symbol covering 0.25 of its box there
        // must stay below 0.45 at each larger size. Only growth is limited; a thinner drawing
        // passes.
        const qreal small = coverage(symbol, 16);
        for (int size : {20, 25, 32, 40}) {
            EXPECT_LT(coverage(symbol, size), small + 0.2) << symbol.toStdString() << " at " << size;
        }
    }
}
