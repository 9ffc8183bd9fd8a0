// The document's model as lines of text, tab-separated:
//   doc     title  description  version  picture rectangle  units per inch
//   pic     position  title  structure count
//   aps     id  type  parent id ("-" at the top)  attribute count  regions  primitive groups  name
//   attr    structure id  name  items ("[type x count: values]" each)
//   text    id  screen tip  link  behaviour  (a structure made from a text)
#pragma once

#include "document/lm_doc_cgm.h"

#include <string>
#include <vector>

std::vector<std::string> ModelLines(CLmDocCgm& document);
// A data item as "[type x count: v v ...]" (reals as %g).
std::string ItemText(const CLmSdrItem& item);
