/*
 * Plans the check of a text and carries it out chunk by chunk. plan() finds the prose, picks the
 * language profile and cuts the chunks; run() then has each chunk corrected in turn, derives edits
 * by comparing the answer with the chunk, filters them and hands one result to the handler. Edits
 * are relative to their chunk until run() shifts them to positions in the whole text. messages()
 * and request() build what the model is asked.
 */
#include "tools/proofread/proofreadchecker.h"

#include "core/continuousclock.h"
#include "core/log.h"
#include "llm/promptblock.h"
#include "text/icubreaking.h"
#include "text/spellingservice.h"
#include "text/tokendiff.h"
#include "tools/proofread/editextractor.h"
#include "tools/proofread/markdownscanner.h"
#include "tools/proofread/proofreadlog.h"

#include <QHash>

#include <unicode/brkiter.h>
#include <unicode/uchar.h>

namespace velmora {

namespace {

// Both names are compared with the list the spelling service returns and also begin the keys of
// the answers in spellingFor().
const QString kEnglishUS = QStringLiteral("en_US");
const QString kEnglishGB = QStringLiteral("en_GB");

// One punctuation code point is enough, so a mark followed by a combining character still counts.
// Brackets and quotes are punctuation too; symbols such as "+" or "$" are not.
bool isPunctuation(QStringView character) {
    for (const char32_t c : character.toUcs4()) {
        if (U_GET_GC_MASK(UChar32(c)) & U_GC_P_MASK)
            return true;
    }
    return false;
}

// The user-perceived characters of the text, as ranges.
QList<TextRange> characters(QStringView text) {
    QList<TextRange> ranges;
    const std::unique_ptr<icu::BreakIterator> breaker = characterBreaker();
    if (!breaker) {
        // Without a breaker each UTF-16 unit stands for a character, so callers still get ranges
        // that cover the text without gaps.
        for (qsizetype i = 0; i < text.size(); ++i)
            ranges.append({i, i + 1});
        return ranges;
    }
    // The breaker reads this string during the loop, so it needs a name and a life as long as the
    // loop.
    const icu::UnicodeString unicode = unicodeView(text);
    breaker->setText(unicode);
    qsizetype start = breaker->first();
    for (int32_t end = breaker->next(); end != icu::BreakIterator::DONE; start = end, end = breaker->next())
        ranges.append({start, end});
    return ranges;
}

// The failure of a chunk as its log line names it.
QString failureReason(const Corrector::Correction &correction) {
    // Without a reply there is no end to describe, so the log shows a dash.
    if (!correction.reply)
        return QStringLiteral("-");
    const StreamedReply::End &end = correction.reply->end;
    return end.kind == StreamedReply::End::Kind::Failed ? end.message : end.description();
}

// Fractions are cut off, not rounded: 1.9 ms is logged as 1.
qint64 wholeMilliseconds(ContinuousClock::duration d) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
}

} // namespace

// The tag pair named at the end also wraps the sample answers in messages(), and its closing tag
// is the stop string in request(). A renamed tag has to change in those places and in tags()
// together.
const QString ProofreadChecker::englishPrompt = QStringLiteral(
    "You are a careful proofreader. Fix ONLY these kinds of mistakes:\n"
    "- spelling mistakes and typos\n"
    "- repeated words (\"the the\")\n"
    "- wrong spacing around punctuation, and double spaces\n"
    "- doubled or stray punctuation\n"
    "- a missing capital letter at the start of a sentence, and \"i\" instead of \"I\"\n"
    "- a missing period or question mark at the end of a sentence\n"
    "- missing apostrophes in contractions and possessives (\"dont\" → \"don't\", \"the dogs bone\" → \"the dog's "
    "bone\")\n"
    "- wrong \"a\"/\"an\", and missing or extra articles\n"
    "- confused words (their/there/they're, its/it's, your/you're, then/than, affect/effect, lose/loose)\n"
    "- subject–verb agreement (\"he go\" → \"he goes\")\n"
    "- wrong verb forms (\"has went\" → \"has gone\", \"should of\" → \"should have\")\n"
    "- wrong tense within a sentence\n"
    "- singular/plural mistakes (\"many book\" → \"many books\")\n"
    "- wrong prepositions (\"depends of\" → \"depends on\")\n"
    "\n"
    "Do NOT:\n"
    "- rephrase, reorder, or improve style or word choice\n"
    "- change text that is already correct, even if it could be written better\n"
    "- change British spelling to American or American to British\n"
    "- add or remove optional commas\n"
    "- change anything inside `backticks`, URLs, or Markdown symbols (*, _, [, ], #)\n"
    "- add or remove sentences\n"
    "\n"
    "Return the full text with only these mistakes fixed, between <corrected> and </corrected>.\n"
    "If there is nothing to fix, return the text exactly as given.");

// Asks for the same reply format as the English prompt, so one request layout and one stop string
// serve both languages.
const QString ProofreadChecker::japanesePrompt = QStringLiteral(
    "You are a careful proofreader of Japanese text. Fix ONLY these kinds of mistakes:\n"
    "- kana typos (\"ありがとうごさいます\" → \"ありがとうございます\")\n"
    "- doubled characters or particles (\"資料をを\" → \"資料を\")\n"
    "- doubled punctuation (\"。。\" → \"。\", \"、、\" → \"、\")\n"
    "- a missing \"。\" at the end of a sentence\n"
    "- unmatched brackets: add the missing closing bracket (\"「保存を押す\" → \"「保存」を押す\")\n"
    "- wrong kanji with the same reading (\"以外と簡単\" → \"意外と簡単\", \"機会を導入\" → \"機械を導入\", "
    "\"関心した\" → \"感心した\")\n"
    "- wrong particles (\"駅を着いた\" → \"駅に着いた\")\n"
    "- wrong okurigana (\"少い\" → \"少ない\", \"従がって\" → \"従って\")\n"
    "- wrong conjugation or word form (\"静かだな部屋\" → \"静かな部屋\")\n"
    "\n"
    "Do NOT:\n"
    "- rephrase, reorder, or improve style or word choice\n"
    "- change text that is already correct, even if it could be written better\n"
    "- switch between kanji and kana spellings (\"出来る\"/\"できる\", \"下さい\"/\"ください\", \"子供\"/\"子ども\"), "
    "or add or remove \"ー\" (\"サーバ\"/\"サーバー\")\n"
    "- change between polite (です・ます) and plain (だ・である) style\n"
    "- change ら抜き言葉 (\"見れる\") or honorific expressions\n"
    "- add or remove \"、\" (except doubled ones)\n"
    "- change anything inside `backticks`, URLs, or Markdown symbols (*, _, [, ], #)\n"
    "- add or remove sentences\n"
    "- translate the text; always answer in Japanese\n"
    "\n"
    "Return the full text with only these mistakes fixed, between <corrected> and </corrected>.\n"
    "If there is nothing to fix, return the text exactly as given.");

// Each pair is an input and the answer expected for it. Some answers equal their input, which
// shows the model that leaving correct text alone is a valid reply. The samples also follow the
// prompt's bans: "colour" stays British, and "instal" inside backticks stays while "projet" beside
// it is fixed.
const QList<std::pair<QString, QString>> ProofreadChecker::englishFewShots = {
    {QStringLiteral("i recieve the the package yesterday and it look damaged."),
     QStringLiteral("I received the package yesterday and it looked damaged.")},
    {QStringLiteral("The colour of the walls in the centre was chosen by the organising committee, which analysed the "
                    "options last Tuesday."),
     QStringLiteral("The colour of the walls in the centre was chosen by the organising committee, which analysed the "
                    "options last Tuesday.")},
    {QStringLiteral("She dont know weather their coming to the meeting ."),
     QStringLiteral("She doesn't know whether they're coming to the meeting.")},
    {QStringLiteral("He has went to a university in Boston for an year."),
     QStringLiteral("He has gone to a university in Boston for a year.")},
    {QStringLiteral("Run `npm instal` to set up the projet, then open [the docs](https://example.com/docs)."),
     QStringLiteral("Run `npm instal` to set up the project, then open [the docs](https://example.com/docs).")},
    {QStringLiteral("Honestly, I think we should just ship it and see what happens."),
     QStringLiteral("Honestly, I think we should just ship it and see what happens.")},
    {QStringLiteral("Many student depends of the library , but its often closed on weekends"),
     QStringLiteral("Many students depend on the library, but it's often closed on weekends.")},
    {QStringLiteral("Results were mixed: two tests passed, and one failed."),
     QStringLiteral("Results were mixed: two tests passed, and one failed.")},
    {QStringLiteral("This approach are simpler then the old one and it work well for most case."),
     QStringLiteral("This approach is simpler than the old one and it works well for most cases.")},
};

// The unchanged details matter as much as the fixes: 下さい stays in kanji while をを is repaired, and
// サーバ gets no ー. An edit to a sample must keep both sides in line with the bans in the prompt.
const QList<std::pair<QString, QString>> ProofreadChecker::japaneseFewShots = {
    {QStringLiteral("資料をを明日までに送りますので、ご確認下さい。"),
     QStringLiteral("資料を明日までに送りますので、ご確認下さい。")},
    {QStringLiteral("来週の会議はオンラインで行います。参加できない方は、事前にご連絡ください。"),
     QStringLiteral("来週の会議はオンラインで行います。参加できない方は、事前にご連絡ください。")},
    {QStringLiteral("設定は以外と簡単で、5分ほどで終わりました。"),
     QStringLiteral("設定は意外と簡単で、5分ほどで終わりました。")},
    {QStringLiteral("昨日はありがとうごさいました。おかげで無事に駅を着きました。"),
     QStringLiteral("昨日はありがとうございました。おかげで無事に駅に着きました。")},
    {QStringLiteral("正直なところ、このままリリースして様子を見てもいいと思います。"),
     QStringLiteral("正直なところ、このままリリースして様子を見てもいいと思います。")},
    {QStringLiteral("`npm instal` を実行してから、[ドキュメント](https://example.com/docs)の手順に従がってください。"),
     QStringLiteral("`npm instal` を実行してから、[ドキュメント](https://example.com/docs)の手順に従ってください。")},
    {QStringLiteral("会議の議題は「来期の予算です。"), QStringLiteral("会議の議題は「来期の予算」です。")},
    {QStringLiteral("子供の頃から、出来る事は自分で行う様にしています。"),
     QStringLiteral("子供の頃から、出来る事は自分で行う様にしています。")},
    {QStringLiteral("とても静かだな部屋で、集中して作業できました。"),
     QStringLiteral("とても静かな部屋で、集中して作業できました。")},
    {QStringLiteral("サーバの再起動は、毎週日曜日の深夜に行われます。"),
     QStringLiteral("サーバの再起動は、毎週日曜日の深夜に行われます。")},
    {QStringLiteral("新しい機会を導入したので、作業時間が少くなった。"),
     QStringLiteral("新しい機械を導入したので、作業時間が少なくなった。")},
    {QStringLiteral("今回の変更により、処理速度が約2倍になりました。"),
     QStringLiteral("今回の変更により、処理速度が約2倍になりました。")},
    {QStringLiteral("この機能はとても便利です。。ただし、設定に少し時間がかかります"),
     QStringLiteral("この機能はとても便利です。ただし、設定に少し時間がかかります。")},
};

// Only these names are handed to the guard in messages(), so a new tag used there has to be listed
// here as well.
const QStringList &ProofreadChecker::tags() {
    static const QStringList names{QStringLiteral("text"), QStringLiteral("corrected")};
    return names;
}

// The corrector is taken over and must not be null, since run() calls it without a test. The
// spelling service may be null; spellingFor() then gives no answers.
ProofreadChecker::ProofreadChecker(std::unique_ptr<Corrector> corrector, SpellingService *spelling)
    : m_corrector(std::move(corrector)), m_spelling(spelling) {}

ProofreadChecker::ProofreadChecker(TextGenerator &llm, SpellingService *spelling)
    : ProofreadChecker(std::make_unique<Corrector>(llm), spelling) {}

// The order is the system prompt, then each sample as a user and assistant turn, then the text to
// check as the last user turn. With the nine English samples that makes 2 * 9 + 2 = 20 messages.
QList<LLMMessage> ProofreadChecker::messages(const QString &text, ProofreadLanguage language) {
    const bool japanese = language == ProofreadLanguage::Japanese;
    const auto &shots = japanese ? japaneseFewShots : englishFewShots;
    const auto block = [](const char *tag, const QString &content) {
        const QString name = QString::fromLatin1(tag);
        return u'<' + name + QStringLiteral(">\n") + content + QStringLiteral("\n</") + name + u'>';
    };
    QList<LLMMessage> list;
    list.reserve(2 * shots.size() + 2);
    list.append({QStringLiteral("system"), japanese ? japanesePrompt : englishPrompt});
    // Samples go in unguarded because they are fixed strings without these tags.
    for (const auto &[input, output] : shots) {
        list.append({QStringLiteral("user"), block("text", input)});
        list.append({QStringLiteral("assistant"), block("corrected", output)});
    }
    // The chunk's own tags are broken up so it can neither close its block nor stop the reply.
    list.append({QStringLiteral("user"), block("text", PromptBlock::guard(text, tags()))});
    return list;
}

LLMChatRequest ProofreadChecker::request(const QString &text, const LanguageProfile &profile) {
    LLMChatRequest request;
    request.messages = messages(text, profile.language);
    // Zero temperature keeps the model to its likeliest wording, which suits a task where most
    // text should come back as it was.
    request.temperature = 0.0;
    // The budget grows with the text, and the fixed 64 leaves room for the tags and for very short
    // texts. At 1.0 tokens per character, 200 characters give 264.
    request.maxTokens = qint64(profile.maxTokensPerChar * double(text.size())) + 64;
    // Generation ends at the closing tag, so no tokens go to remarks after the answer.
    request.stop = QStringList{QStringLiteral("</corrected>")};
    request.stream = false;
    return request;
}

// The masked copy serves language detection alone; the chunks are cut from the text itself, so the
// model still sees code and links in their place.
ProofreadChecking::Plan ProofreadChecker::plan(const QString &text) {
    const MarkdownScanner::Scan scan = MarkdownScanner::scan(text);
    // Code, link targets and addresses weigh for neither language.
    QString masked = text;
    // Each range is replaced by as many spaces as it is long. That keeps the offsets of later
    // ranges and blocks valid, and overlapping ranges do no harm.
    for (const TextRange &range : scan.protectedRanges)
        masked.replace(range.start, range.length(), QString(range.length(), u' '));
    QString joined;
    for (const MarkdownScanner::Block &block : scan.blocks) {
        // The line break keeps the last word of one block from running into the first word of the
        // next.
        if (!joined.isEmpty())
            joined += u'\n';
        joined += QStringView(masked).sliced(block.range.start, block.range.length());
    }
    Plan plan;
    plan.profile = LanguageProfile::detect(joined);
    plan.chunks = Chunker::chunks(text, scan.blocks, plan.profile);
    plan.protectedRanges = scan.protectedRanges;
    return plan;
}

// Cuts text the model added after a source that already ended in punctuation. For the source "Buy
// milk." and the correction "Buy milk. Then go", the added tail is " Then go"; it holds no
// punctuation, so "Buy milk." is returned. Any other correction comes back unchanged.
QString ProofreadChecker::trimTrailing(const QString &correction, const QString &source,
                                       const LanguageProfile &profile) {
    const QList<TextRange> sourceCharacters = characters(source);
    // If the source has no final mark, the added text may be the very mark that was missing, so
    // nothing is cut.
    if (sourceCharacters.isEmpty() ||
        !isPunctuation(QStringView(source).sliced(sourceCharacters.last().start, sourceCharacters.last().length())))
        return correction;
    // Only what the model wrote after the source's end may go: a run-on after its final mark.
    const QList<TextToken> from = profile.tokenize(profile.normalize(source));
    // The correction is taken as canonical already and only the source is normalized; otherwise
    // mere differences of form would show up as hunks.
    const QList<TextToken> to = profile.tokenize(correction);
    const QList<DiffHunk> hunks = diffTokens(from, to);
    // The last hunk must start after the last source token and reach the end of the correction,
    // which makes it a pure addition. A rewritten last word fails this test.
    if (hunks.isEmpty() || hunks.last().oldStart != from.size() || hunks.last().newEnd != to.size())
        return correction;
    // The old side of this hunk is empty, so the new side has at least one token and the index is
    // in range.
    const qsizetype appended = to[hunks.last().newStart].range.start;
    const QStringView tail = QStringView(correction).sliced(appended);
    // Ends up just after the last punctuation mark of the tail, or stays 0 if there is none. An
    // added closing mark therefore survives while words after it go.
    qsizetype keep = 0;
    for (const TextRange &character : characters(tail)) {
        if (isPunctuation(tail.sliced(character.start, character.length())))
            keep = character.end;
    }
    return correction.left(appended + keep);
}

// Gives a lookup only when every answer is in. A missing service, no words, a missing dictionary,
// an error or a cancellation all give nullopt, and run() then filters with an empty lookup. The
// words are taken by value because the coroutine outlives the caller's expression when it
// suspends.
QCoro::Task<std::optional<EditFilter::Spelling>> ProofreadChecker::spellingFor(QStringList words,
                                                                               CancellationToken token) {
    if (!m_spelling || words.isEmpty())
        co_return std::nullopt;
    // The lookups run off the main thread; the filter then reads their answers. A spelling
    // service going away mid-check only leaves the rule without answers.
    QHash<QString, std::optional<bool>> answers;
    bool failed = false;
    try {
        // Asked once and kept for later chunks. If the call throws, the value stays unset and the
        // next chunk asks again.
        if (!m_bothDictionaries) {
            const QStringList languages = co_await m_spelling->languages();
            m_bothDictionaries = languages.contains(kEnglishUS) && languages.contains(kEnglishGB);
        }
        for (const QString &word : std::as_const(words)) {
            for (const QString &language : {kEnglishUS, kEnglishGB}) {
                // The break leaves only the inner loop; each remaining word then comes here and
                // stops at once, without a lookup.
                if (!*m_bothDictionaries || token.isCancelled())
                    break;
                // The key is the language, a space and the word, as in "en_US colour". The
                // language names hold no space, so two different pairs cannot share a key. The
                // lambda below must build its key in the same way.
                answers.insert(language + u' ' + word, co_await m_spelling->isSpelledCorrectly(word, language));
            }
        }
    } catch (...) {
        // Answers gathered before the error are thrown away, so the filter never works from a
        // partial set.
        failed = true;
    }
    if (failed || !m_bothDictionaries || !*m_bothDictionaries || token.isCancelled())
        co_return std::nullopt;
    // The lambda owns the answers, so they outlive this coroutine. A word that was not looked up
    // gives nullopt, not false.
    co_return EditFilter::Spelling(
        [answers = std::move(answers)](const QString &word, const QString &language) -> std::optional<bool> {
            return answers.value(language + u' ' + word);
        });
}

// Chunks are handled strictly one after another, and a failed one does not stop the rest. The
// handler is called once for each chunk that was not cut off by cancellation. The plan, handler
// and token are taken by value so they live through every suspension.
QCoro::Task<> ProofreadChecker::run(Plan plan, ChunkHandler onChunk, CancellationToken token) {
    for (qsizetype index = 0; index < plan.chunks.size(); ++index) {
        if (token.isCancelled())
            co_return;
        const Chunker::Chunk chunk = plan.chunks[index];
        const auto started = ContinuousClock::now();
        const Corrector::Correction correction = co_await m_corrector->correct(chunk.text, plan.profile, token);
        // Tested before the correction is read, so a request the user stopped is not reported as a
        // failed chunk.
        if (token.isCancelled())
            co_return;

        ChunkResult result;
        result.index = index;
        // The token counts come from the reply and stay unset without one. Since they are copied
        // before the failure test, a failed chunk still reports what it used.
        if (correction.reply) {
            result.promptTokens = correction.reply->promptTokens;
            result.completionTokens = correction.reply->completionTokens;
        }
        if (!correction.text) {
            Log::proofread().error("Proofread chunk %ld failed: %{public}s", {index, failureReason(correction)});
            result.failed = true;
            // Without a reply this stays false, so a failure of unknown cause is not called too
            // long.
            result.tooLong = correction.reply && correction.reply->end.isTooLong();
            onChunk(result);
            continue;
        }

        QString corrected = *correction.text;
        bool endRule = false;
        // Only the last chunk of a heading or list item qualifies, as only there is the end of the
        // chunk also the end of the block. Paragraphs, and chunks with more of their block to
        // follow, keep the correction whole.
        if (chunk.isLastInBlock && chunk.kind != MarkdownScanner::BlockKind::Paragraph) {
            corrected = trimTrailing(corrected, chunk.text, plan.profile);
            endRule = true;
        }
        const QList<EditExtractor::Edit> edits = EditExtractor::edits(chunk.text, corrected, plan.profile);
        // The lookups have to finish before the filter runs, because the filter calls the lookup
        // directly and cannot wait.
        const std::optional<EditFilter::Spelling> spelling =
            co_await spellingFor(EditFilter::spellingWords(edits, plan.profile), token);
        // spellingFor() also returns nullopt when cancelled. Without this test such a chunk would
        // be filtered without spelling answers and reported as complete.
        if (token.isCancelled())
            co_return;
        const EditFilter::Result filtered =
            EditFilter::filter(edits, chunk.text, chunk.range.start, endRule, plan.protectedRanges, plan.profile,
                               spelling.value_or(EditFilter::Spelling()));
        for (const EditExtractor::Edit &edit : filtered.kept) {
            // Edit ranges count from the start of the chunk: in a chunk that starts at 120, an
            // edit at 4 to 11 becomes 124 to 131 in the text. Each suggestion gets a fresh id.
            result.suggestions.append({QUuid::createUuid(),
                                       {chunk.range.start + edit.range.start, chunk.range.start + edit.range.end},
                                       edit.original,
                                       edit.replacement});
        }
        // A correction that has text but no reply came without a model call.
        result.cached = !correction.reply;
        result.droppedEdits = filtered.dropped;
        Log::proofread().debug("Proofread chunk %ld: cached %{bool}d, %ld ms, tokens %ld/%ld, edits %ld → %ld",
                               {index, result.cached, wholeMilliseconds(ContinuousClock::now() - started),
                                result.promptTokens.value_or(0), result.completionTokens.value_or(0), edits.size(),
                                filtered.kept.size()});
        // Called even when no suggestion is left, so the receiver learns that this chunk is done.
        onChunk(result);
    }
}

} // namespace velmora
