#pragma once

// A text tool's page in a window of its own, its session writing to a Library in a folder of the
// benchmark's and generating through the model it is given, the stand-in's model counted as ready.

#include "library/library.h"
#include "llm/standinserver.h"
#include "models/modelstore.h"
#include "workspace/handofffakes.h"
#include "workspace/pinnedtools.h"
#include "workspace/textmodelreadiness.h"

#include "eventwait.h"
#include "openlibrary.h"

#include <QVBoxLayout>
#include <QWidget>

#include <memory>

namespace velmora::bench {

template <typename Session, typename View>
struct TextToolWindow {
    TextToolWindow(TextGenerator &llm, const test::StandIn &standIn, const QString &libraryFolder)
        : pins(fakes.defaults), session(dependencies(llm)), library(openLibrary(libraryFolder)),
          readiness({[] { return ModelStore::State(ModelStore::State::Kind::Ready); },
                     [&standIn]() -> std::optional<QStringList> { return QStringList{standIn.model()}; }}) {
        run(session.attach(library));
        typename View::Services services;
        services.session = &session;
        services.model = &readiness;
        services.workspace.navigation = &fakes.navigation;
        services.workspace.pins = &pins;
        services.handoff = &fakes.handoff;
        auto *layout = new QVBoxLayout(&window);
        view = new View(services, &window);
        layout->addWidget(view);
        window.resize(1100, 760);
        window.show();
    }
    static typename Session::Dependencies dependencies(TextGenerator &llm) {
        typename Session::Dependencies deps;
        deps.llm = &llm;
        deps.textModelName = [] { return QStringLiteral("writer.gguf"); };
        return deps;
    }

    test::HandoffFakes fakes{false};
    PinnedTools pins;
    Session session;
    std::shared_ptr<Library> library;
    TextModelReadiness readiness;
    QWidget window;
    View *view = nullptr;
};

} // namespace velmora::bench
