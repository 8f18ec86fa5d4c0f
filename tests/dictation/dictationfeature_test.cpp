// Dictation's command over a real coordinator: "Copy Last Transcript" is reachable from the Edit
// menu, so a text that was not pasted is in reach also without a tray.

#include "dictationrunfixture.h"

#include "dictation/dictationfeature.h"

#include <QCoreApplication>

using namespace velmora;
using namespace velmora::test;

namespace {

using DictationFeatureTest = DictationRunTest;

TEST_F(DictationFeatureTest, CopyLastTranscriptIsAnEditCommandThatCopiesOnlyOnceThereIsATranscript) {
    DictationView::Services page;
    page.dictation = &dictation();
    DictationFeature feature(page);
    const QList<AppCommand> commands = feature.commands();
    ASSERT_EQ(commands.size(), 1);
    const AppCommand &copy = commands.front();
    EXPECT_EQ(copy.id, QStringLiteral("dictation.copyLastTranscript"));
    EXPECT_EQ(copy.menu, AppCommand::Menu::Edit);
    EXPECT_EQ(copy.title(), QStringLiteral("Copy Last Transcript"));
    ASSERT_TRUE(copy.enabled);
    EXPECT_FALSE(copy.enabled());

    dictate();
    EXPECT_TRUE(copy.enabled());
    copy.run();
    EXPECT_EQ(fakeDelivery.copies, QStringList{QStringLiteral("Hello there.")});

    {
        test::JapaneseTranslators japanese;
        EXPECT_EQ(copy.title(), QStringLiteral("最後の文字起こしをコピー"));
    }
    EXPECT_EQ(copy.title(), QStringLiteral("Copy Last Transcript"));
}

} // namespace
