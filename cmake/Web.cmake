# The browser build (docs/web.md): the game compiled to WebAssembly by
# Emscripten, on WebGL 2, with the libraries scripts/web builds from Debian
# source packages into QUINDLE_WEB_DEPS. Included from CMakeLists.txt when
# the compiler is Emscripten's; the desktop build never reads it.
set(QUINDLE_WEB_DEPS "${CMAKE_SOURCE_DIR}/build-web/deps/prefix" CACHE PATH "Libraries built for the web")
set(DEPS ${QUINDLE_WEB_DEPS})

# Emscripten 3.1.6's libc++ has the coroutines under std::experimental only;
# clang finds them there (and says so once per file unless told not to).
add_compile_options(-Wno-deprecated-experimental-coroutine -Wno-unknown-warning-option)
# GLM 0.9.9 writes to a volatile float in a way C++20 deprecates.
add_compile_options(-Wno-deprecated-volatile)
# Parsers catch what the JSON library throws at a malformed file: exceptions
# are on (Emscripten's own, which the prebuilt libc++ of Debian's package
# supports; wasm's native ones would need the library rebuilt).
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
# Frame tasks hand control from one coroutine to the next by a tail call
# (symmetric transfer), which wasm has only with this feature.
add_compile_options(-mtail-call)
add_link_options(-mtail-call)

set(WEB_INCLUDES ${DEPS}/include ${DEPS}/include/SDL2 ${DEPS}/include/freetype2 ${DEPS}/include/bullet
                 ${DEPS}/include/headers)
set(WEB_LIBS ${DEPS}/lib/libSDL2_mixer.a ${DEPS}/lib/libSDL2.a ${DEPS}/lib/libfreetype.a ${DEPS}/lib/libpng16.a
             ${DEPS}/lib/libz.a ${DEPS}/lib/libBulletDynamics.a ${DEPS}/lib/libBulletCollision.a
             ${DEPS}/lib/libLinearMath.a)

# ---- engine and game ------------------------------------------------------
file(GLOB_RECURSE ENGINE_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/engine/*.cpp)
# Embree has no wasm build: ray queries go through Bullet.
list(FILTER ENGINE_SOURCES EXCLUDE REGEX "engine/physics/internal/Embree[^/]*\\.cpp$")
add_library(quindle_engine STATIC ${ENGINE_SOURCES} ${CMAKE_SOURCE_DIR}/cmake/web/TinyObjLoader.cpp)
target_include_directories(quindle_engine PUBLIC ${CMAKE_SOURCE_DIR} ${WEB_INCLUDES})
target_compile_options(quindle_engine PRIVATE ${QUINDLE_WARNINGS})
target_compile_definitions(quindle_engine PUBLIC QUINDLE_VERSION="${PROJECT_VERSION}" QUINDLE_SOURCE_DIR="/quindle"
                                                 TINYOBJLOADER_USE_DOUBLE)
target_compile_definitions(quindle_engine PRIVATE QUINDLE_PHYSICS_BULLET_QUERIES=1)

file(GLOB_RECURSE GAME_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/game/*.cpp)
add_library(quindle_game STATIC ${GAME_SOURCES})
target_compile_options(quindle_game PRIVATE ${QUINDLE_WARNINGS})
target_link_libraries(quindle_game PUBLIC quindle_engine)

# The solvers and the room generator: the game makes each day's room itself.
file(GLOB SOLVER_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/solve/*.cpp)
list(REMOVE_ITEM SOLVER_SOURCES ${CMAKE_SOURCE_DIR}/tools/solve/main.cpp)
file(GLOB GENERATOR_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/generate/*.cpp)
list(REMOVE_ITEM GENERATOR_SOURCES ${CMAKE_SOURCE_DIR}/tools/generate/main.cpp)
add_library(quindle_tools STATIC ${SOLVER_SOURCES} ${GENERATOR_SOURCES})
target_compile_options(quindle_tools PRIVATE ${QUINDLE_WARNINGS})
target_link_libraries(quindle_tools PUBLIC quindle_game)

# Whole archives: components register themselves from static tables, which a
# plain archive link would drop.
set(WEB_GAME_LINK -Wl,--whole-archive quindle_tools quindle_game quindle_engine -Wl,--no-whole-archive ${WEB_LIBS})

# Link settings shared by the game and the test runner. The memory grows on
# demand; the frame loop is the browser's (no ASYNCIFY).
set(WEB_LINK_OPTIONS -sUSE_WEBGL2=1 -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sFULL_ES3=0
    -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB -sMINIFY_HTML=0 -sENVIRONMENT=web,worker,node)

# ---- the game -------------------------------------------------------------
file(GLOB APP_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/app/*.cpp)
add_executable(quindle ${APP_SOURCES})
target_compile_options(quindle PRIVATE ${QUINDLE_WARNINGS})
target_link_libraries(quindle PRIVATE ${WEB_GAME_LINK} idbfs.js)
# (runtime-helpers.json: what SDL's audio calls from its inline script.)
# The assets are a separate preloaded bundle (scripts/web packs it), so the
# wasm is cached on its own and the page shows progress while the data loads.
target_link_options(quindle PRIVATE ${WEB_LINK_OPTIONS} -sEXIT_RUNTIME=0 -lidbfs.js
  -sEXPORTED_RUNTIME_METHODS=[FS,IDBFS,callMain,UTF8ToString]
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_SOURCE_DIR}/cmake/web/runtime-helpers.json -sEXPORTED_FUNCTIONS=[_main,_quindle_web_pause,_quindle_web_resume]
  -sMODULARIZE=0 -sINVOKE_RUN=0 -sFORCE_FILESYSTEM=1 -sLZ4=1)
set_target_properties(quindle PROPERTIES SUFFIX ".js")

# ---- unit tests under node --------------------------------------------------
# The suites that need neither a GL context, a window nor other processes:
# the maths, the core services, the solutions and the level rules. They read
# the source tree's assets through node's own file system.
set(WEB_TEST_FOLDERS tests/engine/core tests/game/solutions)
set(WEB_TEST_SOURCES)
foreach(folder ${WEB_TEST_FOLDERS})
  file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  list(APPEND WEB_TEST_SOURCES ${found})
endforeach()
# Threads and processes are the subject of these; the browser build has neither.
list(FILTER WEB_TEST_SOURCES EXCLUDE REGEX "tests/engine/core/(ThreadPoolTest|LayeringTest)\\.cpp$")
add_executable(quindle_tests ${WEB_TEST_SOURCES})
target_include_directories(quindle_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_compile_definitions(quindle_tests PRIVATE QUINDLE_BINARY_DIR="${CMAKE_BINARY_DIR}")
target_link_libraries(quindle_tests PRIVATE ${WEB_GAME_LINK} ${DEPS}/lib/libgmock.a ${DEPS}/lib/libgtest.a
  ${DEPS}/lib/libgtest_main.a)
target_link_options(quindle_tests PRIVATE ${WEB_LINK_OPTIONS} -sNODERAWFS=1 -sEXIT_RUNTIME=1 -sENVIRONMENT=node)
set_target_properties(quindle_tests PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
