# The layer check on a small tree with planted includes (cmake -DCHECK=<check_layers.cmake>
# -DWORK=<scratch folder> -P): every breach is named with its file and rule, and
# what the rules allow passes unnamed.
cmake_minimum_required(VERSION 3.25)

# file | line | "breach" or "allowed" (an operating-system header), "app-breach"
# (the application frame included from the harness), or "name-breach" (a PTSL
# command name outside ptsl/), or "colour-breach" (a colour outside the look)
set(cases
  "loudness/planted_spawn.cpp|#include <unistd.h>|breach"
  "cli/planted_signals.cpp|#  include <sys/signalfd.h>|breach"
  "base/planted_startup.cpp|#include <windows.h>|breach"
  "report/planted_loader.h|#include <dlfcn.h>|breach"
  "sorting/planted_io.cpp|#include <fileapi.h>|breach"
  "app/planted_mac.cpp|#include <CoreFoundation/CoreFoundation.h>|breach"
  "libvoxa/src/planted.c|#include <pthread.h>|breach"
  "support/planted_signal.cpp|#include <signal.h>|breach"
  "base/platform/seam_posix.cpp|#include <fcntl.h>|allowed"
  "base/platform/seam_win32.cpp|#include <windows.h>|allowed"
  "loudness/portable.cpp|#include <csignal>|allowed"
  "cli/portable.cpp|#include \"base/platform/process.h\"|allowed"
  "bench/naming/planted_bench.cpp|#include \"app/main_window.h\"|app-breach"
  "tests/support/planted_test.cpp|#include \"app/main_window.h\"|app-breach"
  "bench/app/bench_window.cpp|#include \"app/main_window.h\"|app-breach"
  "tests/app/window_test.cpp|#include \"app/main_window.h\"|allowed"
  "tests/testlib/driver.h|#include \"app/main_window.h\"|allowed"
  "loudness/planted_scratch.cpp|    thread_local std::vector<float> out|tls-breach"
  "naming/planted_cache.cpp|static thread_local std::string last = {}|tls-breach"
  "base/platform/seam_tls.cpp|static thread_local int depth = 0|allowed"
  "sorting/planted_comment.cpp|// no thread_local here|allowed"
  "ptsl/planted_pointer.cpp|thread_local const std::stop_token* current = nullptr|allowed"
  "report/planted_flag.cpp|static thread_local bool busy = false|allowed"
  "ptsl/planted_token.cpp|thread_local std::stop_token current|tls-breach"
  "sorting/planted_move.cpp|client.send_command(\"CId_SaveSession\")|name-breach"
  "bench/loudness/planted_bench.cpp|// sends CId_GetClipList|name-breach"
  "ptsl/planted_commands.cpp|client.send_command(\"CId_SaveSession\")|allowed"
  "tests/sorting/planted_test.cpp|expect(\"CId_SaveSession\")|allowed"
  "bench/ptsl/planted_wire.cpp|set_command(ptsl::CId_RegisterConnection)|allowed"
  "sorting/ui/planted_dialog.cpp|label->setStyleSheet(\"QLabel { color: #888 }\")|colour-breach"
  "report/ui/planted_model.cpp|return QBrush(QColor(0x1a, 0x3a, 0x1a))|colour-breach"
  "naming/ui/planted_list.cpp|p->setPen(Qt::white)|colour-breach"
  "ui/look.cpp|{\"text\", \"#d4d4d4\"}|allowed"
  "report/report_pdf.cpp|const char* INK = \"#202020\"|allowed"
  "support/ui/planted_comment.cpp|// the old #d4d4d4 is now @text|allowed"
  "app/planted_role.cpp|setStyleSheet(look_sheet(\"color: @text_dim\"))|allowed")

file(REMOVE_RECURSE ${WORK})
foreach(c IN LISTS cases)
  string(REPLACE "|" ";" parts "${c}")
  list(GET parts 0 path)
  list(GET parts 1 line)
  file(WRITE ${WORK}/${path} "${line}\n")
endforeach()

execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${WORK} -P ${CHECK}
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(out "${out}${err}")
set(failures "")
if(result EQUAL 0)
  string(APPEND failures "the check passed a tree with planted breaches\n")
endif()
foreach(c IN LISTS cases)
  string(REPLACE "|" ";" parts "${c}")
  list(GET parts 0 path)
  list(GET parts 2 want)
  string(REGEX MATCH "${path}: includes <[^>]+>: operating-system headers only in the platform seam" hit "${out}")
  string(REGEX MATCH "${path}: includes app/[^:]+: only tests/app and tests/testlib include app/" app_hit "${out}")
  string(REGEX MATCH "${path}: declares a thread_local variable with a destructor" tls_hit "${out}")
  string(REGEX MATCH "${path}: writes a PTSL command name" name_hit "${out}")
  string(REGEX MATCH "${path}: writes a colour" colour_hit "${out}")
  if(want STREQUAL "breach" AND NOT hit)
    string(APPEND failures "${path}: breach not reported\n")
  elseif(want STREQUAL "app-breach" AND NOT app_hit)
    string(APPEND failures "${path}: breach not reported\n")
  elseif(want STREQUAL "tls-breach" AND NOT tls_hit)
    string(APPEND failures "${path}: breach not reported\n")
  elseif(want STREQUAL "name-breach" AND NOT name_hit)
    string(APPEND failures "${path}: breach not reported\n")
  elseif(want STREQUAL "colour-breach" AND NOT colour_hit)
    string(APPEND failures "${path}: breach not reported\n")
  elseif(want STREQUAL "allowed" AND out MATCHES "${path}:")
    string(APPEND failures "${path}: reported although allowed\n")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
if(failures)
  message(FATAL_ERROR "${failures}--- output of the check:\n${out}")
endif()
message(STATUS "every planted breach reported, nothing allowed reported")
