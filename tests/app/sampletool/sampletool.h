#pragma once

// A small tool as a new one is added: this folder and one line in the composition root's list
// of features. It is a text tool on the kit with its own place in the tool catalogue: it checks
// a text on the writing model, keeps its page as a draft and its runs in History, and has a
// settings pane and a command.

#include "sampletoolsession.h"
#include "tools/texttool/texttoolfeature.h"

namespace velmora::test {

class SampleTool : public TextToolFeature {
    Q_OBJECT
public:
    explicit SampleTool(const FeatureServices &services, QObject *parent = nullptr);
    // Takes its tool out of the catalogue again.
    ~SampleTool() override;

    SampleToolSession &session() const { return static_cast<SampleToolSession &>(textSession()); }
    // "Nothing checked.": what History shows for a check without text.
    static QString placeholder();

    QList<SettingsPage> settingsPages() const override;
    QList<AppCommand> commands() override;

    int commandRuns = 0;
};

} // namespace velmora::test
