// The tests' precompiled headers: Qt's, and the program's headers most test
// files include (through their fixtures), whose templates and Qt's traits
// over the label types took a fifth of a window test's compile time.
#pragma once
#include "precompiled.h"

#include "document/EtkFile.h"
#include "editor/LabelView.h"
#include "print/LabelPrint.h"
#include "render/LabelRenderer.h"
