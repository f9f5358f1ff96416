# One interface target carries the project's warnings; every target of ours links it.
add_library(trilab_warnings INTERFACE)
add_library(trilab::warnings ALIAS trilab_warnings)

target_compile_options(trilab_warnings INTERFACE
  -Wall                 # the common set
  -Wextra               # and the rest of the useful ones
  -Wshadow              # a local hiding a member or another local is a bug waiting
  -Wnon-virtual-dtor    # a polymorphic base needs a virtual destructor
  -Wold-style-cast      # casts say what they do
  -Wcast-align          # misaligned pointer casts
  -Woverloaded-virtual  # an overload that hides a virtual
  -Wconversion          # silent narrowing of numbers
  -Wsign-conversion     # silent sign changes
  -Wnull-dereference    # paths that dereference null
  -Wdouble-promotion    # float silently promoted to double
  -Wformat=2            # printf-style format strings checked
  -Wimplicit-fallthrough # a switch case that falls through unannounced
)
# Every target made after this, ours and the helpers' alike; GoogleTest's own sources opt out.
set(CMAKE_COMPILE_WARNING_AS_ERROR ${TRILAB_WARNINGS_AS_ERRORS})
