// The spooler's printer list and default printer.
#pragma once
#include "arguments.h"

// Prints the local printers; false (after the error) when they cannot be listed.
bool ListPrinters();

DefaultPrinter QueryDefaultPrinter();
