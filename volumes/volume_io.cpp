// Reading and writing the 3D volumes by file name.
#include "volumes/volume_io.h"

#include "formats/filetype.h"
#include "formats/filetype_internal.h"
#include "foundation/erro.h"

using vistelmo::read_by_type;

namespace {

// Reads name with read when its content is of type tipo; any other type is refused. The type
// test and the reader go through read_by_type, which reads a pipe once for both.
template <class Read>
void read_typed(const std::string& name, int tipo, Read read) {
  read_by_type(name, [&](int found) {
    if (found != tipo) erro("Tipo de imagem invalido ", name);
    read();
  });
}

}  // namespace

void le(I3DCPX& v, const std::string& name) {
  read_typed(name, TIPO_I3DCPX, [&] { v.LeImg(name); });
}

void le(I3DFLT& v, const std::string& name) {
  read_by_type(name, [&](int tipo) {
    switch (tipo) {
      case TIPO_I3DFLT:
        return v.LeImg(name);
      case TIPO_AVI8:
        return LeAvi(v, name);
    }
    erro("Tipo de imagem invalido-1 ", name);
  });
}

void le(I3DSHT& v, const std::string& name) {
  read_typed(name, TIPO_I3DSHT, [&] { v.LeImg(name); });
}

void le(I3DCOR& v, const std::string& name) {
  read_typed(name, TIPO_AVI24, [&] { LeAvi(v, name); });
}

void le(I3DGRY& v, const std::string& name) {
  read_typed(name, TIPO_AVI8, [&] { LeAvi(v, name); });
}

// Code 11 is the suffix "img", 40 a name without '.', 51 the suffixes "avi" and "has". The
// writers get the name sufixoimg returns (cut after three suffix characters); a refusal shows
// the name as given.

void imp(const I3DCPX& v, const std::string& name) {
  int tipo, num;
  const std::string file = sufixoimg(name, tipo, num);
  if (tipo == TIPO_IMGSHT) return v.ImpImg(file);
  erro(name, " Erro: deve imprimir I3DCPX como IMG");
}

void imp(const I3DFLT& v, const std::string& name) {
  int tipo, num;
  const std::string file = sufixoimg(name, tipo, num);
  switch (tipo) {
    case TIPO_IMGSHT:
      return v.ImpImg(file);
    case TIPO_SEM_SUFIXO:
      return v.ImpTga(file);
    case TIPO_AVI8:
      return ImpAvi(v, file);
  }
  erro(name, " Erro: deve imprimir I3DFLT como IMG ou seq de TGA (nome sem extensao)");
}

void imp(const I3DSHT& v, const std::string& name) {
  int tipo, num;
  const std::string file = sufixoimg(name, tipo, num);
  switch (tipo) {
    case TIPO_IMGSHT:
      return v.ImpImg(file);
    case TIPO_SEM_SUFIXO:
      return v.ImpTga(file);
  }
  erro(name, " Erro: deve imprimir I3DSHT como IMG ou seq de TGA (nome sem extensao)");
}

void imp(const I3DCOR& v, const std::string& name) {
  int tipo, num;
  const std::string file = sufixoimg(name, tipo, num);
  switch (tipo) {
    case TIPO_SEM_SUFIXO:
      return v.ImpTga(file);
    case TIPO_AVI8:
      return ImpAvi(v, file);
  }
  erro(name, " Erro: deve imprimir I3DCOR como seq de TGA (nome sem extensao) ou AVI");
}

void imp(const I3DGRY& v, const std::string& name) {
  int tipo, num;
  const std::string file = sufixoimg(name, tipo, num);
  switch (tipo) {
    case TIPO_SEM_SUFIXO:
      return v.ImpTga(file);
    case TIPO_AVI8:
      return ImpAvi(v, file);
  }
  erro(name, " Erro: deve imprimir I3DGRY como seq de TGA (nome sem extensao) ou AVI");
}
