#include "ui/styledlabel.h"

#include "support/testsupport.h"
#include "ui/environment.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace velmora;

TEST(StyledLabel, WrappedTextGetsTheHeightItNeedsInsideALayout) {
    const QString texts[] = {
        QStringLiteral("Thank you for the quick reply. I will send the revised schedule tomorrow morning."),
        QStringLiteral("\u65E9\u901F\u306E\u3054\u8FD4\u4FE1\u3042\u308A\u304C\u3068\u3046\u3054\u3056\u3044\u307E"
                       "\u3059\u3002\u4FEE\u6B63\u3057\u305F\u30B9\u30B1\u30B8\u30E5\u30FC\u30EB\u3092\u304A\u9001"
                       "\u308A\u3057\u307E\u3059\u3002"),
    };
    for (const QString &text : texts) {
        for (TextSize size : {TextSize::Standard, TextSize::Largest}) {
            QWidget root;
            Environment::setTextSize(&root, size);
            auto *box = new QWidget(&root);
            auto *layout = new QVBoxLayout(box);
            auto *label = new StyledLabel(text, Typography::Reading);
            label->setWordWrap(true);
            layout->addWidget(label);
            layout->addStretch(1);
            root.show();
            box->setGeometry(0, 0, 260, 400);
            QApplication::processEvents();
            EXPECT_GT(label->heightForWidth(label->width()), label->lineHeight());
            EXPECT_GE(label->height(), label->heightForWidth(label->width()));
        }
    }
}

// A wrapped label held to the width its column gives it is laid out as one left free: same
// place, same height, at every text size, and asks for no other width.
TEST(StyledLabel, AWrappedLabelOfFixedWidthIsLaidOutAsAFreeOne) {
    QString longText;
    while (longText.size() < 600)
        longText += QStringLiteral("the team shared the draft numbers after the meeting ");
    const QString texts[] = {QStringLiteral("A short note"), longText, QStringLiteral("milk\nbread\ncoffee")};
    for (const QString &text : texts) {
        for (TextSize size : {TextSize::Standard, TextSize::Largest}) {
            SCOPED_TRACE(text.left(12).toStdString());
            const auto column = [&](bool fixed) {
                auto *root = new QWidget;
                Environment::setTextSize(root, size);
                auto *layout = new QVBoxLayout(root);
                layout->setContentsMargins(16, 16, 16, 16);
                layout->setSpacing(8);
                layout->addWidget(new StyledLabel(QStringLiteral("Title"), Typography::BodyEmphasis));
                auto *label = new StyledLabel(text, Typography::Meta);
                label->setWordWrap(true);
                label->setMaximumLineCount(5);
                if (fixed)
                    label->setFixedWidth(200);
                layout->addWidget(label);
                layout->addStretch(1);
                root->setFixedSize(232, 200);
                root->show();
                QApplication::processEvents();
                return std::pair{std::unique_ptr<QWidget>(root), label};
            };
            const auto [freeRoot, free] = column(false);
            const auto [fixedRoot, fixed] = column(true);
            EXPECT_EQ(fixed->geometry(), free->geometry());
            EXPECT_EQ(fixed->sizeHint(), QSize(200, free->heightForWidth(200)));
        }
    }
}

// Wrapped text held to one width (as Home's cards hold theirs) never narrows below it: its least
// width is that width, whatever its words, and its least height one line.
TEST(StyledLabel, AWrappedLabelHeldToOneWidthIsNoNarrower) {
    const QString texts[] = {
        QString(QStringLiteral("word ")).repeated(120),
        QString(300, u'x'),
        QString(QStringLiteral("会議の資料と予定")).repeated(30),
    };
    for (const QString &text : texts) {
        QWidget root;
        auto *label = new StyledLabel(text, Typography::Meta, &root);
        label->setWordWrap(true);
        label->setMaximumLineCount(5);
        label->setFixedWidth(236);
        EXPECT_EQ(label->minimumSizeHint(), QSize(236, label->lineHeight())) << text.left(12).toStdString();
        EXPECT_EQ(label->sizeHint(), QSize(236, label->heightForWidth(236))) << text.left(12).toStdString();
    }
}

TEST(StyledLabel, OneLineTextIsElidedNotWrapped) {
    QWidget root;
    auto *label = new StyledLabel(QString(QStringLiteral("word ")).repeated(40), Typography::Body, &root);
    EXPECT_FALSE(label->hasHeightForWidth());
    EXPECT_LT(label->minimumSizeHint().width(), 40);
    EXPECT_EQ(label->sizeHint().height(), label->lineHeight());
    label->setKeepsIdealWidth(true);
    EXPECT_EQ(label->minimumSizeHint(), label->sizeHint());
}

TEST(StyledLabel, FullLineHeightPadsByHalfTheLineSpacing) {
    QWidget root;
    Environment::setTextSize(&root, TextSize::Larger);
    StyledLabel plain(QStringLiteral("Reading"), Typography::Reading, &root);
    StyledLabel padded(QStringLiteral("Reading"), Typography::Reading, &root);
    padded.setFullLineHeight(true);
    EXPECT_EQ(padded.sizeHint().height() - plain.sizeHint().height(), 2 * 3);
    StyledLabel title(QStringLiteral("Title"), Typography::Title, &root);
    StyledLabel titlePadded(QStringLiteral("Title"), Typography::Title, &root);
    titlePadded.setFullLineHeight(true);
    EXPECT_EQ(titlePadded.sizeHint(), title.sizeHint());
}

// The baseline a label reports is where its letters stand when painted: the foot of an "H" lies
// on it, for one line or wrapped, centred or at the top, with or without a fallback font in the
// line.
TEST(StyledLabel, FirstBaselineIsWhereTheLettersStand) {
    struct Case {
        Typography style;
        bool wrap;
        Qt::Alignment alignment;
        const char *text;
    };
    const Qt::Alignment top = Qt::AlignLeft | Qt::AlignTop;
    const Qt::Alignment centre = Qt::AlignLeft | Qt::AlignVCenter;
    const Case cases[] = {
        {Typography::Caption, false, centre, "HH"},           {Typography::Title, false, centre, "HH"},
        {Typography::Title, false, top, "HH 日本語"},         {Typography::Caption, true, top, "HH"},
        {Typography::Reading, true, top, "HH 日本語"},        {Typography::Reading, true, centre, "HH"},
        {Typography::Body, false, centre, "HH 音声入力の文"}, {Typography::Title, true, centre, "HH 日本語"},
    };
    for (TextSize size : allTextSizes()) {
        for (const Case &c : cases) {
            QWidget window;
            Environment::setTextSize(&window, size);
            auto *label = new StyledLabel(QString::fromUtf8(c.text), c.style, &window);
            label->setWordWrap(c.wrap);
            label->setAlignment(c.alignment);
            label->setGeometry(0, 0, 600, label->lineHeight() + 17);
            QImage image(label->size(), QImage::Format_RGB32);
            image.fill(Qt::white);
            label->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            const int hWidth = int(QFontMetricsF(fontFor(c.style, size)).horizontalAdvance(QStringLiteral("HH")));
            int darkest = 255;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < hWidth; ++x)
                    darkest = std::min(darkest, qGray(image.pixel(x, y)));
            }
            int foot = -1;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < hWidth; ++x) {
                    // Solid ink only: the faint antialiased row under the foot belongs to no side.
                    if (qGray(image.pixel(x, y)) < (255 + darkest) / 2)
                        foot = y;
                }
            }
            ASSERT_GE(foot, 0) << c.text;
            EXPECT_NEAR(foot + 1, label->firstBaseline(), 1.0)
                << toString(c.style).toStdString() << " " << c.text << (c.wrap ? " wrapped" : "") << " at "
                << toString(size).toStdString();
        }
    }
}

TEST(StyledLabel, ALineLimitCutsLongTextAndLeavesShortTextAlone) {
    // Lines of one word, broken as the text kit breaks lines.
    const auto lines = [](int count) {
        QStringList words;
        for (int i = 0; i < count; ++i)
            words.append(QStringLiteral("word"));
        return words.join(QChar::LineSeparator);
    };
    const QString longText = QStringLiteral("one two three four five six seven eight nine ten ").repeated(8);
    const struct {
        QString text;
        int limit;
        QString sameHeightAs; // a text whose unlimited height the limited label must have
    } cases[] = {
        {longText, 2, lines(2)},
        {longText, 5, lines(5)},
        {lines(7), 5, lines(5)},
        {QStringLiteral("short"), 5, QStringLiteral("short")},
    };
    for (const auto &c : cases) {
        StyledLabel limited(c.text, Typography::Body);
        limited.setWordWrap(true);
        limited.setMaximumLineCount(c.limit);
        StyledLabel reference(c.sameHeightAs, Typography::Body);
        reference.setWordWrap(true);
        EXPECT_EQ(limited.heightForWidth(200), reference.heightForWidth(200)) << c.limit;
    }
    StyledLabel unlimited(longText, Typography::Body);
    unlimited.setWordWrap(true);
    StyledLabel limited(longText, Typography::Body);
    limited.setWordWrap(true);
    limited.setMaximumLineCount(5);
    EXPECT_GT(unlimited.heightForWidth(200), limited.heightForWidth(200));
    limited.setMaximumLineCount(0);
    EXPECT_EQ(unlimited.heightForWidth(200), limited.heightForWidth(200));
}

// A heading measured while its part stood apart from the window (a page section built before it
// is put in) is not cut short once shown at a larger text size.
TEST(StyledLabel, ALabelMeasuredApartFromTheWindowIsNotCutWhenShownLarger) {
    QWidget root;
    Environment::setTextSize(&root, TextSize::Largest);
    auto *part = new QWidget;
    auto *row = new QHBoxLayout(part);
    auto *title = new StyledLabel(QStringLiteral("Recent entries"), Typography::CardTitle);
    row->addWidget(title);
    row->addStretch(1);
    const int apart = row->sizeHint().width();
    part->setParent(&root);
    root.resize(800, 100);
    part->resize(800, 100);
    root.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&root));
    EXPECT_GT(title->sizeHint().width(), apart - row->contentsMargins().left() - row->contentsMargins().right());
    EXPECT_TRUE(test::waitUntil([&] { return title->width() >= title->sizeHint().width(); }))
        << title->width() << " < " << title->sizeHint().width();
}

// A label keeps its measures between layout passes: each change it depends on, made after it was
// measured, gives the same size as a label made with that change from the start.
TEST(StyledLabel, AMeasuredLabelFollowsEveryChangeItsSizeDependsOn) {
    const QString text = QStringLiteral("Summaries of long documents, kept on this computer");
    struct Case {
        const char *name;
        std::function<void(QWidget &root, StyledLabel &label)> change;
    };
    const Case cases[] = {
        {"text", [](QWidget &, StyledLabel &l) { l.setText(QStringLiteral("Short")); }},
        {"typography", [](QWidget &, StyledLabel &l) { l.setTypography(Typography::Title); }},
        {"word wrap", [](QWidget &, StyledLabel &l) { l.setWordWrap(true); }},
        {"line limit",
         [](QWidget &, StyledLabel &l) {
             l.setWordWrap(true);
             l.setMaximumLineCount(1);
         }},
        {"full line height", [](QWidget &, StyledLabel &l) { l.setFullLineHeight(true); }},
        {"text size", [](QWidget &root, StyledLabel &) { Environment::setTextSize(&root, TextSize::Largest); }},
    };
    for (const Case &c : cases) {
        QWidget measuredRoot;
        auto *measured = new StyledLabel(text, Typography::Body, &measuredRoot);
        // Measured before the change, at every width a layout asks for.
        (void)measured->sizeHint();
        (void)measured->minimumSizeHint();
        (void)measured->heightForWidth(120);
        c.change(measuredRoot, *measured);

        QWidget freshRoot;
        auto *fresh = new StyledLabel(text, Typography::Body);
        c.change(freshRoot, *fresh);
        fresh->setParent(&freshRoot);
        EXPECT_EQ(measured->sizeHint(), fresh->sizeHint()) << c.name;
        EXPECT_EQ(measured->minimumSizeHint(), fresh->minimumSizeHint()) << c.name;
        EXPECT_EQ(measured->heightForWidth(120), fresh->heightForWidth(120)) << c.name;
    }
}

// Measures are kept across a new colour scheme or a move, but never given at another text size:
// a label moved under a larger text measures as one made there.
TEST(StyledLabel, AMeasuredLabelMovedUnderAnotherTextSizeMeasuresAtThatSize) {
    const QString text = QStringLiteral("Summaries of long documents, kept on this computer");
    QWidget root;
    auto *label = new StyledLabel(text, Typography::Body, &root);
    const QSize standard = label->sizeHint();
    Environment::setColorScheme(&root, ColorScheme::Dark);
    EXPECT_EQ(label->sizeHint(), standard);

    auto *larger = new QWidget(&root);
    Environment::setTextSize(larger, TextSize::Largest);
    label->setParent(larger);
    auto *fresh = new StyledLabel(text, Typography::Body, larger);
    EXPECT_GT(label->sizeHint().width(), standard.width());
    EXPECT_EQ(label->sizeHint(), fresh->sizeHint());
    EXPECT_EQ(label->heightForWidth(120), fresh->heightForWidth(120));
}

// A wrapped label paints the lines it laid out to measure itself; each change made after it was
// measured and painted paints as a label made with that change from the start.
TEST(StyledLabel, APaintedWrappedLabelFollowsEveryChangeItsLinesDependOn) {
    const QString text = QStringLiteral("Summaries of long documents, kept on this computer and read later");
    struct Case {
        const char *name;
        std::function<void(QWidget &root, StyledLabel &label)> change;
    };
    const Case cases[] = {
        {"nothing", [](QWidget &, StyledLabel &) {}},
        {"text", [](QWidget &, StyledLabel &l) { l.setText(QStringLiteral("Short, then a few more words")); }},
        {"alignment", [](QWidget &, StyledLabel &l) { l.setAlignment(Qt::AlignRight | Qt::AlignTop); }},
        {"typography", [](QWidget &, StyledLabel &l) { l.setTypography(Typography::Title); }},
        {"line limit", [](QWidget &, StyledLabel &l) { l.setMaximumLineCount(1); }},
        {"text size", [](QWidget &root, StyledLabel &) { Environment::setTextSize(&root, TextSize::Largest); }},
    };
    const auto wrapped = [&](QWidget &root) {
        auto *label = new StyledLabel(text, Typography::Body, &root);
        label->setWordWrap(true);
        label->setMaximumLineCount(3);
        return label;
    };
    // Shown at the width it was measured at, as a card's label is.
    const auto shown = [](StyledLabel &label) {
        label.resize(140, label.heightForWidth(140));
        return label.grab().toImage();
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget paintedRoot;
        StyledLabel *painted = wrapped(paintedRoot);
        (void)shown(*painted);
        c.change(paintedRoot, *painted);

        QWidget freshRoot;
        StyledLabel *fresh = wrapped(freshRoot);
        c.change(freshRoot, *fresh);
        EXPECT_EQ(shown(*painted), shown(*fresh));
    }
}
