# Checks the include rules between the source folders (cmake -DROOT=<source> -P).
cmake_minimum_required(VERSION 3.25)
#
#  1. base/ includes nothing of ours; nothing includes app/ or cli/ (the programs).
#  2. Widget-free folders include no GUI header (Qt Gui, Widgets, Svg, Charts,
#     ...) and nothing from a ui/ folder.
#  3. The shared ui/ uses base/ only; a feature's ui/ uses widget-free code and
#     the shared ui/, never another feature's ui/. Features meet only in the
#     programs: app/ and cli/ may use any folder.
#  4. Widget-free folders use only the folders below them (no cycles).
#  5. No operating-system header (POSIX, Linux, macOS frameworks, Win32) in the
#     product's code outside the platform seam, base/platform/: everything
#     else is portable C++ and Qt. The C++ forms of the C library (<csignal>,
#     <cstdio>, ...) are standard and allowed; <signal.h> is not (in C++ code
#     it is there for the POSIX parts). Tests and tools/ptsl-sim are Linux-side
#     harness and not checked.
#  6. In the harness, only the application frame's own tests (tests/app) and the
#     main-window driver (tests/testlib) include app/: a subsystem's tests reach
#     no further than its folder, and no benchmark includes app/.
#  7. PTSL command names ("CId_...") are written only in ptsl/, its one
#     vocabulary of commands (ptsl/pt_commands.h); the stand-in, the tests and
#     the wire benchmark of bench/ptsl are not checked.
#  8. Colours are written only in the look (ui/look.*: named roles such as
#     "@text" in style sheets, tones for models) and in the PDF and graph
#     renderers (report/report_pdf*, report/pdf_flow*, report/ui/clip_graph*,
#     report/ui/report_renderers*), besides the naming elements' own colours
#     (naming/element_defs.*, data the presets carry). A colour literal is a
#     "#rgb" or "#rrggbb" text, a QColor made of numbers, or a Qt:: colour name;
#     comment lines are not checked.
#  9. No thread_local variable with a destructor in the product's code outside
#     the platform seam: only pointers and plain numbers and flags. MinGW-w64's
#     GCC emulates thread-local storage and frees a thread's block before that
#     thread's thread_local destructors run: on Windows a worker thread that
#     used one (a scratch vector, a cached string, a stop token) frees freed
#     memory as it ends. State a thread keeps belongs to the object that works.
# Prints one line per breach, naming the file and the rule, and fails when any.

if(NOT ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=<source folder> -P check_layers.cmake")
endif()

# Widget-free folders and the widget-free folders each may use.
set(core_folders base ptsl timeline naming loudness report sorting support)
set(allowed_base "")
set(allowed_ptsl base)
set(allowed_timeline base ptsl)
set(allowed_naming base ptsl timeline)
set(allowed_loudness base ptsl timeline)
set(allowed_report base timeline loudness)
set(allowed_sorting base ptsl timeline naming)
set(allowed_support base)
set(our_folders base ui ptsl timeline naming loudness report sorting support app cli libvoxa tools)

# Qt modules that need a GUI; widget-free code includes none of their headers.
set(gui_modules QtGui QtWidgets QtSvg QtSvgWidgets QtCharts QtPrintSupport QtOpenGL QtOpenGLWidgets QtTest)
set(gui_class_headers "")
if(QT_INCLUDE_ROOT)
  foreach(module IN LISTS gui_modules)
    file(GLOB names RELATIVE ${QT_INCLUDE_ROOT}/${module} ${QT_INCLUDE_ROOT}/${module}/Q*)
    list(APPEND gui_class_headers ${names})
  endforeach()
endif()
# The same class names also exist as Qt Core headers for a few; keep those.
list(REMOVE_ITEM gui_class_headers QtCore QtGlobal QObject)

# Operating-system headers (rule 5): whole folders of them, and single names.
set(os_header_folders sys linux asm net netinet arpa mach mach-o libkern CoreFoundation CoreServices Carbon
    AppKit Foundation IOKit Security)
set(os_header_names unistd.h fcntl.h poll.h dlfcn.h spawn.h pthread.h signal.h termios.h dirent.h pwd.h grp.h
    syslog.h sched.h semaphore.h netdb.h ifaddrs.h libgen.h glob.h fnmatch.h execinfo.h ucontext.h utime.h
    mntent.h paths.h copyfile.h crt_externs.h
    io.h direct.h process.h shobjidl.h shlobj.h shlwapi.h shellapi.h objbase.h combaseapi.h tlhelp32.h
    dbghelp.h psapi.h versionhelpers.h knownfolders.h ntdef.h ntstatus.h)
set(platform_seam base/platform)

set(breaches 0)
function(breach file rule)
  message("${file}: ${rule}")
  math(EXPR n "${breaches} + 1")
  set(breaches ${n} PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE sources RELATIVE ${ROOT}
  ${ROOT}/base/* ${ROOT}/ui/* ${ROOT}/ptsl/* ${ROOT}/timeline/* ${ROOT}/naming/* ${ROOT}/loudness/*
  ${ROOT}/report/* ${ROOT}/sorting/* ${ROOT}/support/* ${ROOT}/app/* ${ROOT}/cli/* ${ROOT}/libvoxa/*)
list(FILTER sources INCLUDE REGEX "\\.(h|hpp|cpp|c)$")

foreach(file IN LISTS sources)
  # Layer of the file: <folder> or <folder>/ui, or the shared ui.
  string(REGEX MATCH "^[^/]+" folder "${file}")
  set(is_ui OFF)
  if(folder STREQUAL "ui" OR folder STREQUAL "app" OR folder STREQUAL "cli")
    set(is_ui ON)
  elseif(file MATCHES "^[^/]+/ui/")
    set(is_ui ON)
  endif()

  file(STRINGS ${ROOT}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"].*$" "\\1" inc "${line}")
    string(REGEX MATCH "^[^/]+" inc_folder "${inc}")
    set(ours OFF)
    if(inc MATCHES "/" AND inc_folder IN_LIST our_folders)
      set(ours ON)
    endif()
    set(inc_is_ui OFF)
    if(inc_folder STREQUAL "ui" OR inc MATCHES "^[^/]+/ui/")
      set(inc_is_ui ON)
    endif()

    if(ours AND inc_folder STREQUAL "app" AND NOT folder STREQUAL "app")
      breach(${file} "includes ${inc}: nothing includes app/")
    endif()
    if(ours AND inc_folder STREQUAL "cli" AND NOT folder STREQUAL "cli")
      breach(${file} "includes ${inc}: nothing includes cli/")
    endif()
    if(folder STREQUAL "base" AND ours AND NOT inc_folder STREQUAL "base")
      breach(${file} "includes ${inc}: base/ includes nothing of ours")
    endif()

    if(NOT ours AND NOT file MATCHES "^${platform_seam}/")
      set(os_header OFF)
      string(TOLOWER "${inc}" inc_lower)
      if(inc IN_LIST os_header_names OR inc_lower IN_LIST os_header_names)
        set(os_header ON)
      elseif(inc MATCHES "/" AND inc_folder IN_LIST os_header_folders)
        set(os_header ON)
      elseif(inc_lower MATCHES "^win[a-z0-9_]*\\.h$" OR inc_lower MATCHES "^[a-z0-9_]*api\\.h$")
        set(os_header ON) # windows.h, winsock2.h, winternl.h, fileapi.h, processthreadsapi.h, ...
      endif()
      if(os_header)
        breach(${file} "includes <${inc}>: operating-system headers only in the platform seam (${platform_seam}/)")
      endif()
    endif()

    if(NOT is_ui)
      # Widget-free code.
      if(ours AND inc_is_ui)
        breach(${file} "includes ${inc}: widget-free code includes no ui/ folder")
      endif()
      if(NOT ours)
        set(gui OFF)
        foreach(module IN LISTS gui_modules)
          if(inc MATCHES "^${module}/" OR inc STREQUAL module)
            set(gui ON)
          endif()
        endforeach()
        if(inc IN_LIST gui_class_headers)
          set(gui ON)
        endif()
        if(gui)
          breach(${file} "includes <${inc}>: widget-free code includes no Qt GUI or Widgets header")
        endif()
      endif()
      if(ours AND NOT inc_is_ui AND NOT inc_folder STREQUAL folder AND NOT inc_folder STREQUAL "app")
        if(NOT inc_folder IN_LIST allowed_${folder})
          breach(${file} "includes ${inc}: ${folder}/ may use only [${allowed_${folder}}] (layers below it)")
        endif()
      endif()
    else()
      # Widget code.
      if(folder STREQUAL "ui" AND ours AND NOT inc_folder STREQUAL "base" AND NOT inc_folder STREQUAL "ui")
        breach(${file} "includes ${inc}: the shared ui/ uses base/ only")
      endif()
      if(NOT folder STREQUAL "ui" AND NOT folder STREQUAL "app" AND NOT folder STREQUAL "cli" AND ours AND inc MATCHES "^[^/]+/ui/"
         AND NOT inc_folder STREQUAL folder)
        breach(${file} "includes ${inc}: a feature's ui/ never uses another feature's ui/ (features meet in app/)")
      endif()
      if(NOT folder STREQUAL "ui" AND NOT folder STREQUAL "app" AND NOT folder STREQUAL "cli" AND ours AND NOT inc_is_ui
         AND NOT inc_folder STREQUAL folder AND NOT inc_folder IN_LIST allowed_${folder})
        breach(${file} "includes ${inc}: ${folder}/ui may use only ${folder}/ and [${allowed_${folder}}]")
      endif()
    endif()
  endforeach()
endforeach()

# Rule 9: thread-local variables.
foreach(file IN LISTS sources)
  if(file MATCHES "^${platform_seam}/")
    continue()
  endif()
  file(STRINGS ${ROOT}/${file} lines REGEX "(^|[^A-Za-z0-9_])thread_local([^A-Za-z0-9_]|$)")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*//")
      continue()
    endif()
    # A pointer, a number or a flag has no destructor.
    if(line MATCHES "thread_local[ \t]+(const[ \t]+)?([A-Za-z_][A-Za-z0-9_:<>, ]*[ \t]*\\*[ \t]*(const[ \t]+)?[A-Za-z_]|(unsigned[ \t]+)?(bool|char|short|int|long|long long|float|double|std::size_t|std::u?int(8|16|32|64)_t)[ \t]+[A-Za-z_])")
      continue()
    endif()
    breach(${file} "declares a thread_local variable with a destructor: none outside the platform seam (a thread's destructors run on freed storage with MinGW-w64)")
  endforeach()
endforeach()

# Rule 6: the harness.
file(GLOB_RECURSE harness RELATIVE ${ROOT} ${ROOT}/tests/* ${ROOT}/bench/*)
list(FILTER harness INCLUDE REGEX "\\.(h|hpp|cpp|c)$")
list(FILTER harness EXCLUDE REGEX "^(tests/app|tests/testlib)/")
foreach(file IN LISTS harness)
  file(STRINGS ${ROOT}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"app/")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" inc "${line}")
    breach(${file} "includes ${inc}: only tests/app and tests/testlib include app/")
  endforeach()
endforeach()

# Rule 7: command names.
file(GLOB_RECURSE named RELATIVE ${ROOT}
  ${ROOT}/base/* ${ROOT}/ui/* ${ROOT}/timeline/* ${ROOT}/naming/* ${ROOT}/loudness/* ${ROOT}/report/*
  ${ROOT}/sorting/* ${ROOT}/support/* ${ROOT}/app/* ${ROOT}/cli/* ${ROOT}/bench/*)
list(FILTER named INCLUDE REGEX "\\.(h|hpp|cpp|c)$")
list(FILTER named EXCLUDE REGEX "^bench/ptsl/")
foreach(file IN LISTS named)
  file(STRINGS ${ROOT}/${file} lines REGEX "CId_")
  if(lines)
    breach(${file} "writes a PTSL command name: command names live only in ptsl/ (ptsl/pt_commands.h)")
  endif()
endforeach()

# Rule 8: colours.
file(GLOB_RECURSE painted RELATIVE ${ROOT}
  ${ROOT}/base/* ${ROOT}/ui/* ${ROOT}/ptsl/* ${ROOT}/timeline/* ${ROOT}/naming/* ${ROOT}/loudness/* ${ROOT}/report/*
  ${ROOT}/sorting/* ${ROOT}/support/* ${ROOT}/app/* ${ROOT}/cli/*)
list(FILTER painted INCLUDE REGEX "\\.(h|hpp|cpp)$")
list(FILTER painted EXCLUDE REGEX "^(ui/look\\.|report/report_pdf|report/pdf_flow|report/ui/clip_graph|report/ui/report_renderers|naming/element_defs\\.)")
set(hex "[0-9a-fA-F]")
set(colour_literal "#${hex}${hex}${hex}(${hex}${hex}${hex})?([^0-9a-zA-Z_]|$)|QColor\\([ \t]*(0x)?[0-9]|Qt::(white|black|red|green|blue|cyan|magenta|yellow|gray|darkGray|lightGray)([^a-zA-Z]|$)")
foreach(file IN LISTS painted)
  file(STRINGS ${ROOT}/${file} lines REGEX "${colour_literal}")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^[ \t]*//")
      breach(${file} "writes a colour: colours come from the look (ui/look.h roles and tones)")
      break()
    endif()
  endforeach()
endforeach()

if(breaches GREATER 0)
  message(FATAL_ERROR "${breaches} include(s) break the layer rules")
endif()
message(STATUS "layer rules kept in ${ROOT}")
