// Exported vectors of colours and of grey images.
#include "foundation/vetor.h"
#include "images/cor.h"
#include "images/images.h"

template class VETOR<COR>;
template class VETOR<IMGGRY>;
