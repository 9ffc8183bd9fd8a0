#include "view/lm_view.h"
