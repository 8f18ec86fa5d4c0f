#include "app/fakeappplatform.h"
#include "app/screenshotwindow.h"
#include "support/testsupport.h"
#include "tools/proofread/proofreadfeature.h"
#include "tools/proofread/proofreadpanes.h"
#include "tools/proofread/proofreadsession.h"
#include "tools/proofread/proofreadtextview.h"
#include "tools/proofread/proofreadview.h"
#include "tools/proofread/suggestionspane.h"
#include "ui/sectionedlistview.h"
#include "workspace/appnavigation.h"

#include <QAbstractButton>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// The Proofread page as the program assembles it, with three open suggestions on its text.
class ProofreadPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        options.libraryRoot = home.dataHome() + QStringLiteral("/com.velmora.app");
        options.preferredLanguages = [] { return QStringList{QStringLiteral("en-US")}; };
        shots.emplace(defaults, options);
        test::run(shots->services.libraryHandedOff());
        session = &shots->services.feature<ProofreadFeature>()->session();
        session->applyUserEdit({0, 0}, text, text);
        for (const auto &[original, replacement] :
             {std::pair{"teh", "the"}, std::pair{"adn", "and"}, std::pair{"becuase", "because"}}) {
            const qsizetype at = text.indexOf(QLatin1String(original));
            suggestions.append({QUuid::createUuid(),
                                {at, at + qsizetype(qstrlen(original))},
                                QString::fromLatin1(original),
                                QString::fromLatin1(replacement)});
        }
        session->addSuggestions(suggestions);
        shots->services.navigation().open(WorkspacePage::tool(WorkspaceTool::Proofread), true);
        auto *page = shots->window.findChild<ProofreadView *>();
        ASSERT_NE(page, nullptr);
        pane = page->panes()->suggestionsPane();
        editor = page->panes()->editor();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&shots->window));
        ASSERT_EQ(pane->suggestionCount(), 3);
    }

    bool showsCard(const QUuid &id) const { return !pane->cardRect(id).isEmpty(); }
    void clickCard(const QUuid &id) const {
        ASSERT_TRUE(showsCard(id));
        QTest::mouseClick(pane->list()->viewport(), Qt::LeftButton, {}, pane->cardRect(id).topLeft() + QPoint(4, 4));
    }
    // A button shown on the card of this suggestion, none when the card has none.
    QAbstractButton *button(const QUuid &id, const char *name) const {
        QWidget *actions = pane->actions();
        if (pane->actionsFor() != id || !actions->isVisible() || !pane->cardRect(id).contains(actions->geometry()))
            return nullptr;
        return actions->findChild<QAbstractButton *>(QLatin1String(name));
    }

    test::TempHome home;
    Defaults defaults{QString()};
    AppServices::Options options;
    std::optional<test::ScreenshotWindow> shots;
    const QString text = QStringLiteral("one teh x\ntwo adn y\nthree becuase z");
    QList<ProofreadSuggestion> suggestions;
    ProofreadSession *session = nullptr;
    SuggestionsPane *pane = nullptr;
    ProofreadTextView *editor = nullptr;
};

} // namespace

// Clicking a card selects its suggestion; a key typed into another suggestion's word drops that
// one and keeps the selection where it was.
TEST_F(ProofreadPageTest, TypingKeepsTheSelectedSuggestionWhenItSurvives) {
    EXPECT_EQ(session->selectedId(), suggestions[0].id);
    clickCard(suggestions[2].id);
    ASSERT_EQ(session->selectedId(), suggestions[2].id);
    EXPECT_NE(button(suggestions[2].id, "accept"), nullptr);
    EXPECT_EQ(button(suggestions[0].id, "accept"), nullptr);

    editor->setFocus();
    QTextCursor cursor = editor->textCursor();
    cursor.setPosition(int(text.indexOf(QStringLiteral("teh")) + 1));
    editor->setTextCursor(cursor);
    QTest::keyClick(editor, Qt::Key_X);
    ASSERT_TRUE(test::waitUntil([&] { return pane->suggestionCount() == 2; }));
    EXPECT_EQ(session->text(), QStringLiteral("one txeh x\ntwo adn y\nthree becuase z"));
    EXPECT_FALSE(showsCard(suggestions[0].id));
    EXPECT_EQ(session->selectedId(), suggestions[2].id);
    EXPECT_NE(button(suggestions[2].id, "accept"), nullptr);
}

// Accept and Ignore on the selected card change the text and the list as the session does, and
// the next suggestion takes the selection.
TEST_F(ProofreadPageTest, AcceptAndIgnoreOnTheSelectedCard) {
    QAbstractButton *accept = button(suggestions[0].id, "accept");
    ASSERT_NE(accept, nullptr);
    QTest::mouseClick(accept, Qt::LeftButton);
    EXPECT_EQ(session->text(), QStringLiteral("one the x\ntwo adn y\nthree becuase z"));
    ASSERT_EQ(pane->suggestionCount(), 2);
    ASSERT_EQ(session->selectedId(), suggestions[1].id);

    QAbstractButton *ignore = button(suggestions[1].id, "ignore");
    ASSERT_NE(ignore, nullptr);
    QTest::mouseClick(ignore, Qt::LeftButton);
    EXPECT_EQ(session->text(), QStringLiteral("one the x\ntwo adn y\nthree becuase z"));
    ASSERT_EQ(pane->suggestionCount(), 1);
    EXPECT_EQ(session->selectedId(), suggestions[2].id);
    EXPECT_EQ(editor->rawText(), session->text());
}
