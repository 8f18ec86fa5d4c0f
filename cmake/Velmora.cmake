# Precompiled headers: the standard-library, Qt and QCoro headers (and GoogleTest's for the tests)
# that most sources include are parsed once for the whole build, not once per source file. Every
# library of src/ and every test program uses one of the two. They are built with no macro defined
# on the command line but those every target has, so one serves targets whose definitions differ
# (GCC refuses a header made with a macro the target lacks, or without one it has that the
# headers read; -Winvalid-pch says so); QtTest's headers read QT_GUI_LIB and stay out. Only the
# program's own headers and the few others are parsed per file.
set(VELMORA_PRECOMPILED_HEADERS
  <algorithm> <array> <atomic> <chrono> <cmath> <functional> <memory> <mutex> <optional> <utility>
  <vector>
  <QByteArray> <QCoreApplication> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QJsonArray>
  <QJsonDocument> <QJsonObject> <QList> <QLocale> <QObject> <QPointer> <QSet> <QString>
  <QStringList> <QTimer> <QUrl> <QUuid> <QCoro/QCoroTask>
  <QApplication> <QEvent> <QHBoxLayout> <QLabel> <QLineEdit> <QMenu> <QPainter> <QPainterPath>
  <QScrollArea> <QScrollBar> <QVBoxLayout> <QVariantAnimation> <QWidget>)

function(velmora_add_precompiled_headers)
  set(source ${CMAKE_SOURCE_DIR}/cmake/precompiled.cpp)
  set(includes)
  foreach(lib Qt6::Core Qt6::Gui Qt6::Widgets QCoro6::Core)
    list(APPEND includes $<TARGET_PROPERTY:${lib},INTERFACE_INCLUDE_DIRECTORIES>)
  endforeach()
  add_library(velmora_precompiled OBJECT ${source})
  set_target_properties(velmora_precompiled PROPERTIES AUTOMOC OFF)
  target_include_directories(velmora_precompiled SYSTEM PRIVATE ${includes})
  target_compile_options(velmora_precompiled PRIVATE $<TARGET_PROPERTY:Qt6::Core,INTERFACE_COMPILE_OPTIONS>)
  # The one macro Qt gives every target that links it, outside Debug builds.
  target_compile_definitions(velmora_precompiled PRIVATE $<$<NOT:$<CONFIG:Debug>>:QT_NO_DEBUG>)
  target_precompile_headers(velmora_precompiled PRIVATE ${VELMORA_PRECOMPILED_HEADERS})
  if(VELMORA_BUILD_TESTS)
    add_library(velmora_precompiled_tests OBJECT ${source})
    set_target_properties(velmora_precompiled_tests PROPERTIES AUTOMOC OFF)
    target_include_directories(velmora_precompiled_tests SYSTEM PRIVATE ${includes}
      $<TARGET_PROPERTY:GTest::gtest,INTERFACE_INCLUDE_DIRECTORIES>
      $<TARGET_PROPERTY:GTest::gmock,INTERFACE_INCLUDE_DIRECTORIES>)
    target_compile_options(velmora_precompiled_tests PRIVATE $<TARGET_PROPERTY:Qt6::Core,INTERFACE_COMPILE_OPTIONS>
      $<TARGET_PROPERTY:GTest::gtest,INTERFACE_COMPILE_OPTIONS>)
    target_compile_definitions(velmora_precompiled_tests PRIVATE $<$<NOT:$<CONFIG:Debug>>:QT_NO_DEBUG>)
    target_precompile_headers(velmora_precompiled_tests PRIVATE ${VELMORA_PRECOMPILED_HEADERS}
      <gtest/gtest.h> <gmock/gmock.h>)
  endif()
endfunction()

# velmora_use_precompiled_headers(target header_target libraries...)
# A target that a library it links gives a macro on the command line (pkg-config's -D_REENTRANT
# of libpulse) parses its headers itself: GCC refuses a precompiled header made without a macro
# that the header reads.
function(velmora_use_precompiled_headers target header_target)
  if(NOT VELMORA_PRECOMPILE_HEADERS)
    return()
  endif()
  foreach(lib IN LISTS ARGN)
    if(TARGET ${lib})
      get_target_property(options ${lib} INTERFACE_COMPILE_OPTIONS)
      foreach(option IN LISTS options)
        if(option MATCHES "^-D" AND NOT option STREQUAL "-DGTEST_HAS_PTHREAD=1")
          return()
        endif()
      endforeach()
    endif()
  endforeach()
  target_precompile_headers(${target} REUSE_FROM ${header_target})
endfunction()

# velmora_add_library(name SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# One static library per subsystem, declared from the subsystem's own folder under src/.
# Headers are included as "subsystem/file.h"; each library exports an include folder that holds
# only its own subsystem, so a header is found only through a library that is linked.
function(velmora_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  file(RELATIVE_PATH subsystem ${CMAKE_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  set(include_root ${CMAKE_BINARY_DIR}/include/${name})
  get_filename_component(link_parent ${include_root}/${subsystem} DIRECTORY)
  file(MAKE_DIRECTORY ${link_parent})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${include_root}/${subsystem} SYMBOLIC)
  target_include_directories(${name} PUBLIC ${include_root})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
  velmora_use_precompiled_headers(${name} velmora_precompiled ${ARG_PUBLIC_LIBS} ${ARG_PRIVATE_LIBS})
endfunction()

# velmora_add_test(name SOURCES ... LIBS ... [GUI])
# A GoogleTest program whose cases are discovered by CTest. Each case runs with its own
# temporary home (see tests/support), and widgets render offscreen.
function(velmora_add_test name)
  cmake_parse_arguments(ARG "GUI" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  # A case that works through thousands of rows may take minutes on a loaded machine under the
  # sanitisers; such a program says how long its cases may run.
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  if(ARG_GUI)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} velmora_test_main_gui)
  else()
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} velmora_test_main)
  endif()
  target_compile_definitions(${name} PRIVATE VELMORA_HELPERS_DIR="${VELMORA_HELPERS_DIR}")
  # Each test case runs as a process of its own, and a position-independent sanitised test program
  # applies millions of relocations at every start (half a second for the largest): linked at a
  # fixed address it has none. Its code stays position-independent, as Qt's headers ask.
  target_link_options(${name} PRIVATE -no-pie)
  velmora_use_precompiled_headers(${name} velmora_precompiled_tests ${ARG_LIBS})
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    # Listing a sanitised test program on a loaded machine can take longer than the default 5 s.
    DISCOVERY_TIMEOUT 120
    # The test entry sets the environment each case needs (see tests/support/main.cpp): an
    # ENVIRONMENT list given here would be split apart on its way through test discovery.
    PROPERTIES TIMEOUT ${ARG_TIMEOUT})
endfunction()

# velmora_add_test_without_root(program [TIMEOUT seconds] CASES case...)
# Runs each named case of a test program again as a user without root (the user running the tests
# taken for nobody in a user namespace; tests/support/run-without-root.sh), as the test
# "WithoutRoot.<case>", which fails where the case skips. For the cases whose fault a developer
# without root can make too, so that a run as root (CI's) keeps them doing so.
function(velmora_add_test_without_root program)
  cmake_parse_arguments(ARG "" "TIMEOUT" "CASES" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  foreach(case IN LISTS ARG_CASES)
    add_test(NAME WithoutRoot.${case}
             COMMAND sh ${CMAKE_SOURCE_DIR}/tests/support/run-without-root.sh $<TARGET_FILE:${program}> ${case})
    set_tests_properties(WithoutRoot.${case} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT ${ARG_TIMEOUT})
  endforeach()
endfunction()

# velmora_add_translations(target TS_FILES ...)
# Compiles a subsystem's translation files (resources/translations/<subsystem>_<language>.ts) with
# lrelease and embeds them in the library as ":/translations/<name>.qm"; the in-app language
# loads every file found there.
function(velmora_add_translations target)
  cmake_parse_arguments(ARG "" "" "TS_FILES" ${ARGN})
  set(ts_files "")
  foreach(ts IN LISTS ARG_TS_FILES)
    list(APPEND ts_files ${CMAKE_SOURCE_DIR}/resources/translations/${ts})
  endforeach()
  set_source_files_properties(${ts_files} PROPERTIES OUTPUT_LOCATION ${CMAKE_CURRENT_BINARY_DIR}/translations)
  qt_add_lrelease(${target} TS_FILES ${ts_files} QM_FILES_OUTPUT_VARIABLE qm_files OPTIONS -silent)
  qt_add_resources(${target} "${target}_translations" PREFIX "/translations"
    BASE ${CMAKE_CURRENT_BINARY_DIR}/translations FILES ${qm_files})
endfunction()
