# Sources kept out of the unity build (VELMORA_UNITY_BUILD): each defines a file-local name that
# another source of its target defines too, or includes X11's headers, whose macros (None, Status,
# Bool...) would rewrite the sources batched after them. A source that fails only in the unity
# build belongs here.
set(VELMORA_UNITY_SKIP
  src/app/launchhelp.cpp
  src/dictation/dictationview.cpp
  src/recording/dictationwaveform.cpp
  src/history/historylist.cpp
  src/home/seasonalpalette.cpp
  src/models/modelmanifest.cpp
  src/notes/noteblockformatting.cpp
  src/notes/notemarkdown.cpp
  src/notes/notestyler.cpp
  src/notes/notesummary.cpp
  src/notes/notetextview.cpp
  src/platform/accessibilitytrust.cpp
  src/platform/clipboard.cpp
  src/platform/displayclaim.cpp
  src/platform/floatingwindows.cpp
  src/platform/globalshortcutregistry.cpp
  src/platform/keyboardstate.cpp
  src/platform/keyeventtap.cpp
  src/platform/keysender.cpp
  src/platform/secureinput.cpp
  src/platform/systemlocale.cpp
  src/platform/xcbconnection.cpp
  src/platform/xcbkeymap.cpp
  src/settings/settingsmenu.cpp
  src/text/texttoken.cpp
  src/tools/proofread/proofreadmeasurements.cpp
  src/tools/summarize/summarizetextpane.cpp
  src/tools/summarize/summarypane.cpp
  src/tools/translate/translatepanes.cpp
  src/tools/voicecompose/voicecomposeentrysections.cpp
  src/tools/voicecompose/voicecomposepanestate.cpp
  src/tools/voicecompose/voicecomposeview.cpp
  src/ui/searchfield.cpp
  src/ui/symbols.cpp
  tests/app/application_quit_test.cpp
  tests/app/appservices_longoutput_test.cpp
  tests/app/appservices_realserver_test.cpp
  tests/app/appservices_savefailure_test.cpp
  tests/app/appservices_test.cpp
  tests/app/mainwindow_x11_test.cpp
  tests/app/quickswitcherscreenshots.cpp
  tests/app/screenshots.cpp
  tests/app/velmora_process_test.cpp
  tests/core/racebudget_test.cpp
  tests/dictation/dictationdelivery_x11_test.cpp
  tests/dictation/dictationpanel_x11_test.cpp
  tests/dictation/speechshortcuts_test.cpp
  tests/dictation/x11pastetarget.cpp
  tests/home/homemoment_test.cpp
  tests/home/homeview_test.cpp
  tests/home/onboardingprogress_test.cpp
  tests/home/onboardingsignals_test.cpp
  tests/home/seasonalartwork_test.cpp
  tests/home/seasonalpalette_test.cpp
  tests/llm/chatwire_test.cpp
  tests/llm/llmeventstream_test.cpp
  tests/llm/streamedreply_test.cpp
  tests/notes/notelistediting_test.cpp
  tests/notes/notesaver_test.cpp
  tests/notes/notesscreenshots.cpp
  tests/platform/keychord_test.cpp
  tests/quickswitcher/quickswitcherresults_test.cpp
  tests/settings/shortcutrecorder_x11_test.cpp
  tests/speech/speechdevices_test.cpp
  tests/speech/speechhelperclient_test.cpp
  tests/speech/speechpcmwriter_test.cpp
  tests/text/tokendiff_test.cpp
  tests/tools/proofread/proofreadchecker_test.cpp
  tests/tools/summarize/summarizesession_test.cpp
  tests/tools/summarize/summaryprompt_test.cpp
  tests/tools/translate/translateentrysections_test.cpp
  tests/tools/translate/translatepanes_test.cpp
  tests/tools/translate/translatesession_lifecycle_test.cpp
  tests/tools/translate/translatesession_test.cpp
  tests/ui/sectionedlistview_test.cpp
  tests/workspace/navigationhistory_test.cpp
  tests/workspace/sidebargroup_test.cpp
  tests/workspace/toolrecententries_test.cpp
  tests/workspace/toolrecentsection_test.cpp
)

function(velmora_apply_unity_skips)
  foreach(file IN LISTS VELMORA_UNITY_SKIP)
    if(file MATCHES "^tests/" AND NOT VELMORA_BUILD_TESTS)
      continue()
    endif()
    get_filename_component(folder "${CMAKE_SOURCE_DIR}/${file}" DIRECTORY)
    set_source_files_properties("${CMAKE_SOURCE_DIR}/${file}" DIRECTORY "${folder}"
                                PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endforeach()
endfunction()
