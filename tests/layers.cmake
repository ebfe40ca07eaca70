# Fails when a file includes a layer above its own: the engine core includes no engine module and
# no game code; game code and services reach the core only through engine/api.h; each game folder
# includes only the folders below it.
file(GLOB_RECURSE core_files ${SRC}/engine/core/*.h ${SRC}/engine/core/*.cpp)
set(problems "")
function(check_files files pattern why)
  foreach(f ${files})
    file(STRINGS ${f} lines REGEX "^#include \"")
    foreach(l ${lines})
      if(l MATCHES "${pattern}")
        file(RELATIVE_PATH rel ${SRC} ${f})
        list(APPEND problems "${rel}: ${l} (${why})")
      endif()
    endforeach()
  endforeach()
  set(problems "${problems}" PARENT_SCOPE)
endfunction()

check_files("${core_files}" "#include \"(engine/(input|ui|media|physics|platform|sdk|scenario)|game|services|app)/"
            "the core includes nothing above it")
file(GLOB_RECURSE game_files ${SRC}/game/*.h ${SRC}/game/*.cpp ${SRC}/services/*.h ${SRC}/services/*.cpp)
check_files("${game_files}" "#include \"engine/(core|scenario)/" "game code includes engine/api.h")
# Each folder and the game folders it may not include: those at its level or above.
set(above_camera "missions|player|combat|menus|rewards")
set(above_missions "player|combat|menus|rewards")
set(above_player "combat|menus|rewards")
set(above_combat "menus|rewards")
foreach(folder camera missions player combat)
  file(GLOB_RECURSE files ${SRC}/game/${folder}/*.h ${SRC}/game/${folder}/*.cpp)
  check_files("${files}" "#include \"game/(${above_${folder}})/" "game/${folder} depends downwards only")
endforeach()

if(problems)
  list(JOIN problems "\n" text)
  message(FATAL_ERROR "Layering broken:\n${text}")
endif()
