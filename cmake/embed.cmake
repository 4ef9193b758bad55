# qv_embed(<target-var> <symbol> <data file>)
# Compiles a data file into the program: generates a .cpp defining
#   extern const unsigned char <symbol>[];  extern const std::size_t <symbol>_size;
# and appends it to the list variable <target-var>. The data is re-embedded
# whenever the file changes.
function(qv_embed out_var symbol data_file)
  set(out_cpp ${PROJECT_BINARY_DIR}/generated/embed_${symbol}.cpp)
  add_custom_command(
    OUTPUT ${out_cpp}
    COMMAND ${CMAKE_COMMAND} -DIN=${data_file} -DOUT=${out_cpp} -DSYMBOL=${symbol}
            -P ${PROJECT_SOURCE_DIR}/cmake/embed_file.cmake
    DEPENDS ${data_file} ${PROJECT_SOURCE_DIR}/cmake/embed_file.cmake
    COMMENT "Embedding ${data_file}")
  set(${out_var} ${${out_var}} ${out_cpp} PARENT_SCOPE)
endfunction()
