#pragma once

// Offline US English recognition with PocketSphinx: 16 kHz mono float samples in, words out.

#include <QString>
#include <QStringList>

#include <memory>
#include <span>

struct ps_decoder_s;

namespace velmora::helper {

class PocketSphinxRecogniser {
public:
    // The files a model folder must hold, relative to it: the acoustic model folder, the
    // language model and the pronouncing dictionary (the layout of pocketsphinx-en-us).
    static QStringList requiredFiles();
    // The languages the model hears.
    static QStringList languages() { return {QStringLiteral("en")}; }
    // The decoder options the engine runs with besides the model's files, as "-name value" pairs
    // in PocketSphinx's command-line form (so a comparison can give another decoder the same).
    static QStringList decoderOptions();

    struct Options {
        // Decode each stretch of speech between pauses on its own (faster, and no worse).
        bool splitAtPauses = true;
        // More decoder options, "-name value" pairs after the engine's own (for measurements).
        QStringList extraArguments;
    };

    // Loads the model in folder; on failure returns null and says why in error.
    static std::unique_ptr<PocketSphinxRecogniser> open(const QString &folder, QString &error, Options options);
    static std::unique_ptr<PocketSphinxRecogniser> open(const QString &folder, QString &error) {
        return open(folder, error, Options{});
    }
    ~PocketSphinxRecogniser();

    // The words heard in samples (16 kHz, mono, full scale ±1), lower case, separated by one
    // space; empty for silence. False when the decoder failed.
    bool recognise(std::span<const float> samples, QString &text);

    // Where speech runs in samples, as [begin, end) sample ranges that cut through pauses;
    // silence gives none.
    static std::vector<std::pair<qsizetype, qsizetype>> speechStretches(std::span<const float> samples);

private:
    explicit PocketSphinxRecogniser(ps_decoder_s *decoder, Options options);
    bool decode(std::span<const short> samples, QString &text);

    ps_decoder_s *m_decoder;
    Options m_options;
};

} // namespace velmora::helper
