// Reading a file by the type its content gives. Library only.
#pragma once

#include <string>

#include "foundation/read_once_internal.h"

namespace vistelmo {

// The type code of the file called name, as TipoImg gives it.
int type_of_content(const std::string& name);

// Reads the file called name by its type: returns read(code) for the code its content gives.
// A pipe given by name (a FIFO, /dev/stdin on a pipe) is read once for the type test and the
// reader both, as far as they ask: every read by name goes through here.
template <class Read>
auto read_by_type(const std::string& name, Read&& read) {
  const ReadOnce once(name);
  return read(type_of_content(name));
}

}  // namespace vistelmo
