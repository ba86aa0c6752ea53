# Sources are gathered by folder so that adding a file needs no edit here.
function(zelmora_glob_sources out)
  set(files)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
    list(APPEND files ${found})
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()


# Unity builds: a target's sources compile a few at a time as one unit, so the headers are read and the templates
# they share (JSON, coroutines, Qt containers, GoogleTest) are instantiated and compiled once per unit instead of
# once per file. (Precompiled headers are not used: loading one cost more than parsing the headers it holds.) Units are cut per folder, in name order, so a new file regroups only its own folder.
# ZELMORA_UNITY_BUILD=OFF builds file by file.
option(ZELMORA_UNITY_BUILD "Compile sources in small per-folder batches" ON)
function(zelmora_unity target batch)
  if(NOT ZELMORA_UNITY_BUILD)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  list(SORT sources)
  set(seen_dirs)
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\.cpp$")
      continue()
    endif()
    get_source_file_property(skip ${source} SKIP_UNITY_BUILD_INCLUSION)
    if(skip)
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} OUTPUT_VARIABLE path)
    cmake_path(GET path PARENT_PATH dir)
    string(MAKE_C_IDENTIFIER "${dir}" key)
    if(NOT DEFINED count_${key})
      set(count_${key} 0)
    endif()
    math(EXPR unit "${count_${key}} / ${batch}")
    math(EXPR count_${key} "${count_${key}} + 1")
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${dir})
    string(MAKE_C_IDENTIFIER "${rel}_${unit}" group)
    set_source_files_properties(${source} TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP ${group})
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  # g++ takes every file included into a batch for a header, and so warns when a coroutine frame of one file holds
  # a type private to that file (a lambda, an anonymous-namespace class): true of any batched file, never a fault.
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
endfunction()

# The read-aloud English lexicon as the compact table the program maps in place, written by zelmora-tool into
# Resources/ beside the copied assets. Programs that read it depend on it at link time only, so that their sources
# compile while the tool is still being built.
set(ZELMORA_EN_LEXICON_COMPACT ${CMAKE_BINARY_DIR}/Resources/assets/runtime/zelmora_tts_en_lexicon.bin)
function(zelmora_needs_runtime_assets target)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${ZELMORA_EN_LEXICON_COMPACT})
endfunction()
