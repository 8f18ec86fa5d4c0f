/*
 * Checks the one answer to whether text tools can run, which TextModelReadiness derives from up to
 * three things: the model's state, its list of files and, when a path is given, the server
 * program. The first two come through callbacks that the tests change between questions, and the
 * program is a real file in a temporary folder. The model is asked for afresh, whereas a change to
 * the program is picked up through recheckServerProgram(), which also emits changed().
 */
#include "workspace/textmodelreadiness.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velmora;

TEST(TextModelReadinessTest, TheBannerShowsOnlyForAnAbsentModelAndRunsNeedItsFiles) {
    using Kind = ModelStore::State::Kind;
    // One row for each model state: whether the banner shows, and whether the files are asked for
    // at all. The two are opposites in every row, since a model known to be absent has no files
    // worth asking about.
    const struct {
        ModelStore::State state;
        bool banner;
        bool filesAsked;
    } cases[] = {
        {Kind::Checking, false, true},
        {Kind::Downloading, false, true},
        {Kind::Verifying, false, true},
        {Kind::Ready, false, true},
        {ModelStore::State::failed(ModelFailure::Network), true, false},
        {ModelStore::State::failed(ModelFailure::Space), true, false},
        {Kind::Unavailable, true, false},
        {Kind::Canceled, true, false},
    };
    for (const auto &c : cases) {
        for (bool files : {false, true}) {
            SCOPED_TRACE(c.state.toString().toStdString() + (files ? " with files" : " without files"));
            int asked = 0;
            // No server program is given in this Source, so the outcome depends on the model
            // alone.
            TextModelReadiness model(TextModelReadiness::Source{[&] { return c.state; },
                                                                [&]() -> std::optional<QStringList> {
                                                                    ++asked;
                                                                    if (!files)
                                                                        return std::nullopt;
                                                                    return QStringList{"/m/writer.gguf"};
                                                                }});
            EXPECT_EQ(model.showsBanner(), c.banner);
            // The files decide, not the state by itself: a model that is still Checking or
            // Downloading counts as ready once its files are handed over, and a Ready one without
            // files does not.
            EXPECT_EQ(model.isReady(), c.filesAsked && files);
            // Tells only whether the files were asked for. The number of calls is left open, since
            // the banner and isReady() may each ask.
            EXPECT_EQ(asked > 0, c.filesAsked);
        }
    }
}

TEST(TextModelReadinessTest, AnEmptyListOfFilesIsNotReady) {
    // The hand-off once took any list as ready while the page's button wanted files: both now
    // ask this one answer.
    TextModelReadiness model(
        TextModelReadiness::Source{[] { return ModelStore::State(ModelStore::State::Kind::Ready); },
                                   []() -> std::optional<QStringList> { return QStringList{}; }});
    EXPECT_FALSE(model.isReady());
    // Not ready does not imply a banner: the state is Ready, so the model is not reported as
    // absent.
    EXPECT_FALSE(model.showsBanner());
}

TEST(TextModelReadinessTest, AServerProgramThatCannotBeStartedComesBeforeTheModelAndIsLookedForAgainOnAsking) {
    using Missing = TextModelReadiness::Missing;
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString program = folder.filePath(QStringLiteral("server"));
    // Sets the permissions explicitly, because those of a newly created file depend on the
    // process's umask. Owner write is part of both sets used below, so that the second call can
    // open the file again.
    const auto install = [&](QFileDevice::Permissions permissions) {
        QFile file(program);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
        file.close();
        ASSERT_TRUE(file.setPermissions(permissions));
    };
    // Captured by reference: flipping it changes the model's answer at the next question, without
    // a recheck.
    bool modelThere = true;
    TextModelReadiness model(TextModelReadiness::Source{
        [&] {
            return ModelStore::State(modelThere ? ModelStore::State::Kind::Ready
                                                : ModelStore::State::Kind::Unavailable);
        },
        []() -> std::optional<QStringList> { return QStringList{"/m/writer.gguf"}; }, program});
    QSignalSpy changed(&model, &TextModelReadiness::changed);
    EXPECT_EQ(model.serverProgram(), program);

    // The steps build on one another and must stay in this order: the file is created, then made
    // executable, then replaced by a folder of the same name.
    const struct {
        const char *what;
        std::function<void()> arrange;
        bool found;
    } steps[] = {
        {"absent", [] {}, false},
        {"not executable", [&] { install(QFileDevice::ReadOwner | QFileDevice::WriteOwner); }, false},
        {"executable", [&] { install(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner); },
         true},
        {"a folder in its place",
         [&] {
             ASSERT_TRUE(QFile::remove(program));
             // Folders normally carry execute permission too, so testing for that alone would take
             // this one for a program.
             ASSERT_TRUE(QDir().mkdir(program));
         },
         false},
    };
    // Starts as false because the file did not exist when the model was constructed. The first
    // step therefore finds no change and expects no signal.
    bool wasFound = false;
    for (const auto &step : steps) {
        SCOPED_TRACE(step.what);
        step.arrange();
        const int before = int(changed.size());
        model.recheckServerProgram();
        // Only a change of what is there is told.
        EXPECT_EQ(changed.size() - before, step.found != wasFound ? 1 : 0);
        wasFound = step.found;
        for (bool there : {true, false}) {
            modelThere = there;
            // The program takes precedence: while it is missing, ServerProgram is reported whether
            // or not the model is there, and the model gets its turn only once the program is
            // found.
            const Missing expected = !step.found ? Missing::ServerProgram : there ? Missing::Nothing : Missing::Model;
            EXPECT_EQ(model.missing(), expected) << there;
            EXPECT_EQ(model.showsBanner(), expected != Missing::Nothing) << there;
            EXPECT_EQ(model.isReady(), expected == Missing::Nothing) << there;
        }
    }

    // A relative path is looked for from where Velmora started.
    TextModelReadiness relative(TextModelReadiness::Source{[] { return ModelStore::State(); }, {}, "bin/server"});
    // The expected path is absolute, so a later change of the working directory would not alter
    // which program is meant.
    EXPECT_EQ(relative.serverProgram(), QDir::current().absoluteFilePath("bin/server"));
}
