// The names enumerators are stored and logged under, as settings files, records, measurements
// and log lines hold them today: a renamed enumerator would orphan what users have stored and
// break what reads the logs, so every name is pinned here. An enumerator added without a row
// fails too.

#include "core/defaults.h"
#include "core/enumname.h"
#include "home/homemoment.h"
#include "home/onboardingstep.h"
#include "llm/replyend.h"
#include "llm/streamedreply.h"
#include "models/modelfailureerror.h"
#include "models/modelstore.h"
#include "platform/globalshortcutregistry.h"
#include "quickswitcher/quickswitcherscope.h"
#include "recording/dictationfield.h"
#include "settings/appappearance.h"
#include "speech/chunkplanner.h"
#include "speech/speecherror.h"
#include "tools/proofread/proofreadcheckend.h"
#include "tools/summarize/summarylanguage.h"
#include "tools/summarize/summarystyle.h"
#include "tools/translate/translatetone.h"
#include "tools/voicecompose/composeformat.h"
#include "workspace/datesection.h"
#include "workspace/workspacepage.h"

#include <QMetaEnum>

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

using namespace velmora;

namespace {

// Checks that the table holds every enumerator once, that write gives each its name and that
// read (when the name is read back anywhere) gives the enumerator again and nothing for a name
// in another case.
template <typename E>
void expectNames(const std::vector<std::pair<E, const char *>> &table, const std::function<QString(E)> &write,
                 const std::function<std::optional<E>(const QString &)> &read = {}) {
    // Reads the enumerators from Qt's meta-object data, so E must be declared with Q_ENUM or
    // Q_ENUM_NS; otherwise this does not compile.
    const QMetaEnum meta = QMetaEnum::fromType<E>();
    // Many tables run inside one test, so the trace tells which enum failed. The name comes
    // without its scope: BoundaryCandidate, SpeechHelperError and DateSection all show as Kind,
    // and the failing row's name tells them apart.
    SCOPED_TRACE(meta.enumName());
    // Only the counts are compared, so rows must be distinct: DictationField has 11 rows and needs
    // 11 keys. Being an EXPECT, a mismatch still lets the rows below be checked.
    EXPECT_EQ(int(table.size()), meta.keyCount()) << "every enumerator needs its row";
    for (const auto &[value, name] : table) {
        const QString expected = QString::fromLatin1(name);
        // Converted to std::string so that the comparison with the char pointer goes by content
        // and a failure prints readable text.
        EXPECT_EQ(write(value).toStdString(), name);
        // An empty std::function tests false, so a table passed without a reader has its written
        // names checked and nothing more.
        if (read) {
            // The reader gives an optional, and an empty one differs from any value, so an unknown
            // name fails here too.
            EXPECT_EQ(read(expected), value) << name;
            // "dataAI" becomes "DATAAI", which must not be found. This relies on a name having at
            // least one lowercase letter; one wholly in capitals would come out of toUpper
            // unchanged and be read back.
            EXPECT_EQ(read(expected.toUpper()), std::nullopt) << name;
        }
    }
}

} // namespace

TEST(EnumNames, StoredNamesAreUnchanged) {
    using T = Defaults::Type;
    // The enum is spelled out in the call, here and below, because it cannot be deduced from a
    // braced list or from a callable that has yet to become a std::function.
    expectNames<T>({{T::Bool, "bool"},
                    {T::Integer, "integer"},
                    {T::Real, "real"},
                    {T::String, "string"},
                    {T::StringList, "stringList"},
                    {T::Data, "data"}},
                   &enumName<T>, &enumFromName<T>);

    using F = DictationField;
    // toString is overloaded for several enums, so its bare name cannot turn into a std::function;
    // the lambda's parameter type picks the overload. The reader has a name of its own and is
    // passed directly.
    expectNames<F>(
        {{F::Unspecified, "unspecified"},
         {F::Software, "software"},
         {F::DataAI, "dataAI"},
         {F::Design, "design"},
         {F::Product, "product"},
         {F::Healthcare, "healthcare"},
         {F::Law, "law"},
         {F::Finance, "finance"},
         {F::Science, "science"},
         {F::Marketing, "marketing"},
         {F::Other, "other"}},
        [](F f) { return toString(f); }, &dictationFieldFromString);

    using Time = HomeMoment::TimeOfDay;
    // rawValue takes both the time of day and the season, hence the lambdas in these two tables,
    // while each enum has its own reader.
    expectNames<Time>(
        {{Time::Morning, "morning"}, {Time::Day, "day"}, {Time::Evening, "evening"}, {Time::Night, "night"}},
        [](Time t) { return HomeMoment::rawValue(t); }, &HomeMoment::timeFromRaw);
    using Season = HomeMoment::Season;
    expectNames<Season>(
        {{Season::Spring, "spring"},
         {Season::Summer, "summer"},
         {Season::Autumn, "autumn"},
         {Season::Winter, "winter"}},
        [](Season s) { return HomeMoment::rawValue(s); }, &HomeMoment::seasonFromRaw);

    using O = OnboardingStep;
    // Both functions are passed by address, which works while neither name is overloaded; a second
    // rawValue in Onboarding would call for a lambda, as with HomeMoment.
    expectNames<O>({{O::Download, "download"},
                    {O::Access, "access"},
                    {O::Dictate, "dictate"},
                    {O::TryTool, "tryTool"},
                    {O::SaveNote, "saveNote"}},
                   &Onboarding::rawValue, &Onboarding::stepNamed);

    using R = ReplyEnd;
    // The same five words open the descriptions of StreamedReply::End in the next test, but those
    // belong to another enum, so both tables are needed.
    expectNames<R>(
        {{R::Finished, "finished"},
         {R::Truncated, "truncated"},
         {R::Stopped, "stopped"},
         {R::TimedOut, "timedOut"},
         {R::Failed, "failed"}},
        [](R r) { return toString(r); }, &replyEndFromString);

    using M = ModelFailure;
    // No reader is passed, so only writing is checked. These names also appear inside a failed
    // model state, as in "failed(space)" below.
    expectNames<M>({{M::Network, "network"},
                    {M::Server, "server"},
                    {M::Unavailable, "unavailable"},
                    {M::InvalidResponse, "invalidResponse"},
                    {M::Checksum, "checksum"},
                    {M::Space, "space"},
                    {M::FileSystem, "fileSystem"},
                    {M::Unloadable, "unloadable"}},
                   [](M m) { return toString(m); });

    using S = GlobalShortcutRegistry::Status;
    expectNames<S>({{S::Off, "off"}, {S::Active, "active"}, {S::Taken, "taken"}, {S::Unsupported, "unsupported"}},
                   &GlobalShortcutRegistry::toString);

    using Q = QuickSwitcherScope;
    expectNames<Q>(
        {{Q::All, "all"}, {Q::Tools, "tools"}, {Q::Notes, "notes"}, {Q::History, "history"}},
        [](Q q) { return toString(q); }, &quickSwitcherScopeFromString);

    using A = AppAppearance::Choice;
    expectNames<A>({{A::System, "system"}, {A::Light, "light"}, {A::Dark, "dark"}}, &AppAppearance::toString,
                   &AppAppearance::choiceFromString);

    using B = BoundaryCandidate::Kind;
    expectNames<B>({{B::Start, "start"}, {B::Pause, "pause"}, {B::Energy, "energy"}, {B::End, "end"}},
                   &BoundaryCandidate::toString, &BoundaryCandidate::fromString);

    using H = SpeechHelperError::Kind;
    expectNames<H>({{H::Engine, "engine"},
                    {H::Unavailable, "unavailable"},
                    {H::ProtocolViolation, "protocolViolation"},
                    {H::Exited, "exited"},
                    {H::Busy, "busy"},
                    {H::TimedOut, "timedOut"}},
                   &SpeechHelperError::toString);

    using P = ProofreadCheckEnd;
    // Shares "finished" and "stopped" with ReplyEnd but has its own writer and reader, so a change
    // to one enum's names does not show in the other's table.
    expectNames<P>(
        {{P::Finished, "finished"}, {P::Stopped, "stopped"}, {P::Partial, "partial"}}, [](P p) { return toString(p); },
        &proofreadCheckEndFromString);

    using L = SummaryLanguage;
    expectNames<L>(
        {{L::SameAsText, "sameAsText"}, {L::English, "english"}, {L::Japanese, "japanese"}},
        [](L l) { return toString(l); }, &summaryLanguageFromString);

    using Style = SummaryStyle;
    expectNames<Style>(
        {{Style::KeyPoints, "keyPoints"}, {Style::Short, "short"}}, [](Style s) { return toString(s); },
        &summaryStyleFromString);

    using Tone = TranslateTone;
    expectNames<Tone>(
        {{Tone::Natural, "natural"}, {Tone::Business, "business"}, {Tone::Casual, "casual"}},
        [](Tone t) { return toString(t); }, &translateToneFromString);

    using C = ComposeFormat;
    // In the longer names only capitals mark where words meet, and a reader that ignored case
    // would fail on "BULLETPOINTS".
    expectNames<C>(
        {{C::CleanText, "cleanText"},
         {C::Email, "email"},
         {C::BulletPoints, "bulletPoints"},
         {C::JapaneseBusinessMail, "japaneseBusinessMail"}},
        [](C c) { return toString(c); }, &composeFormatFromString);

    using D = DateSection::Kind;
    // Written by the generic enumName, as Defaults::Type is, but with no reader, so these names
    // are checked in one direction.
    expectNames<D>(
        {{D::Today, "today"}, {D::Yesterday, "yesterday"}, {D::Previous7Days, "previous7Days"}, {D::Month, "month"}},
        &enumName<D>);
}

// The names that stand inside a longer text: a failed end or state carries its reason, a tool
// page is named by its tool.
TEST(EnumNames, DescriptionsKeepTheirNames) {
    using E = StreamedReply::End;
    // An end is a value that may carry a reason, not a bare enumerator, so expectNames does not
    // fit. The reason is put in quotes with its own quotes escaped: say "no" comes out as
    // failed("say \"no\"").
    const std::vector<std::pair<E, const char *>> ends{
        {E::finished(), "finished"},
        {E::truncated(), "truncated"},
        {E::stopped(), "stopped"},
        {E::timedOut(), "timedOut"},
        {E::failed(QStringLiteral("say \"no\"")), "failed(\"say \\\"no\\\"\")"}};
    // Compared with the kinds, not the possible values: a new EndKind needs a row here, while one
    // sample reason is enough for the failed end.
    EXPECT_EQ(int(ends.size()), QMetaEnum::fromType<StreamedReply::EndKind>().keyCount());
    for (const auto &[end, text] : ends)
        EXPECT_EQ(end.description(), QString::fromLatin1(text));

    using K = ModelStore::StateKind;
    // The failed state is built with its cause, written in parentheses without quotes under the
    // cause's own name; the other rows convert from their kind alone. One cause suffices, since
    // the ModelFailure table above covers the rest.
    const std::vector<std::pair<ModelStore::State, const char *>> states{
        {ModelStore::State::failed(ModelFailure::Space), "failed(space)"},
        {K::Checking, "checking"},
        {K::Unavailable, "unavailable"},
        {K::Downloading, "downloading"},
        {K::Verifying, "verifying"},
        {K::Ready, "ready"},
        {K::Canceled, "canceled"}};
    EXPECT_EQ(int(states.size()), QMetaEnum::fromType<K>().keyCount());
    for (const auto &[state, text] : states)
        EXPECT_EQ(state.toString(), QString::fromLatin1(text));

    const std::vector<std::pair<WorkspacePage, const char *>> pages{{WorkspacePage::home(), "home"},
                                                                    {WorkspacePage::notes(), "notes"},
                                                                    {WorkspacePage::history(), "history"},
                                                                    {WorkspacePage::settings(), "settings"}};
    // The four pages here plus Tool make the five kinds expected. Tool has no row because its id
    // depends on which tool it shows.
    EXPECT_EQ(int(pages.size()) + 1, QMetaEnum::fromType<WorkspacePage::Kind>().keyCount()) << "and Tool";
    for (const auto &[page, id] : pages) {
        EXPECT_EQ(page.id(), QString::fromLatin1(id));
        // An id must lead back to an equal page; an unknown id would give an empty optional, which
        // equals no page.
        EXPECT_EQ(WorkspacePage::fromId(QString::fromLatin1(id)), page);
    }
    // The kind's own name does not say which tool to open, so it must not be accepted as an id.
    EXPECT_EQ(WorkspacePage::fromId(QStringLiteral("tool")), std::nullopt);
    // One tool stands for the tool pages. Its id is not spelled out here; what is checked is that
    // reading the id back gives the same page, tool included.
    const WorkspacePage translate = WorkspacePage::tool(WorkspaceTool::Translate);
    EXPECT_EQ(WorkspacePage::fromId(translate.id()), translate);
}
