# The platform's module targets. Each folder of Platform/ is one static library that sees only its
# own headers and those of the modules it names, so an include that runs the wrong way fails to build.
# A module's folder is reachable as "<Module>/..." through a link in the build tree:
#   <build>/modules/<Module>/<Module> -> Platform/<Module>
#
# Adding a framework folder is one line in the top CMakeLists.txt, after the modules it uses:
#   zorvo_module(CryptoKit Foundation)
#
# The graph, bottom first; each module names the modules it includes directly, and sees theirs too:
#   Sim                  the simulated machine: plain data with its own locking (the window server's
#                        pictures and the compositor over cairo included); links no framework
#   Dispatch             the clock, the main run loop and the queues
#   ObjC                 the object runtime, its values, the shared instances  -> Dispatch Sim
#   CoreGraphics         geometry, the coordinate rule, drawing over cairo,
#                        low-level events and event taps, the window list      -> ObjC Dispatch Sim
#   Foundation                                                                 -> ObjC Dispatch Sim
#   OSLog                                                                      -> ObjC Sim
#   Carbon               hot keys, key translation, the symbolic hot keys      -> ObjC Sim
#   SystemConfiguration                                                        -> Sim
#   ApplicationServices  Accessibility over the window server and menus  -> ObjC Dispatch CoreGraphics Foundation Sim
#   CoreFoundation                                                             -> Foundation
#   CoreImage            image filters over premultiplied pixels              -> ObjC CoreGraphics
#   QuartzCore           layers and their animations on the platform clock; the
#                        renderer that redraws only what changed -> ObjC Dispatch CoreGraphics CoreImage Sim
#   AudioToolbox         the alert volume and the alert sound                  -> Foundation Carbon
#   AppKit               views, windows, text through pango, the input router
#                        (hot keys, then taps, then monitors)
#                                          -> Foundation CoreGraphics QuartzCore Carbon AudioToolbox
#   CryptoKit            hashes and AES-GCM over OpenSSL                       -> ObjC
#   CommonCrypto         CCCrypt over OpenSSL
#   Security             code signatures as the machine keeps them             -> Foundation
#   StoreKit             the review request                                    -> Foundation
#   OSAKit               the AppleScript stand-in                              -> Foundation Carbon
#   Scenario             scenario files: a machine described, and its timeline -> Foundation
#   CoreServices         Launch Services' type functions (before macOS 11)     -> Foundation
#   UniformTypeIdentifiers  uniform types as values (macOS 11 and later)       -> Foundation
#   Testing              the test fixture                                      -> Scenario AppKit
# The kit and the tool link the interface target Platform: every module but Testing. They include
# the frameworks only, never the machine or an outside library directly: the Layers test checks.

set(ZORVO_MODULE_LINKS ${CMAKE_BINARY_DIR}/modules)
set(ZORVO_PLATFORM_MODULES "")

function(zorvo_module name)
  set(dir ${CMAKE_SOURCE_DIR}/Platform/${name})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  file(MAKE_DIRECTORY ${ZORVO_MODULE_LINKS}/${name})
  if(NOT EXISTS ${ZORVO_MODULE_LINKS}/${name}/${name})
    file(CREATE_LINK ${dir} ${ZORVO_MODULE_LINKS}/${name}/${name} SYMBOLIC)
  endif()
  zorvo_library(${name} scope ${sources})
  target_include_directories(${name} ${scope} ${ZORVO_MODULE_LINKS}/${name})
  target_link_libraries(${name} ${scope} ${ARGN} ZorvoExternal)
  set(ZORVO_PLATFORM_MODULES ${ZORVO_PLATFORM_MODULES} ${name} PARENT_SCOPE)
endfunction()
