#include "FormLayout.h"

using NObj::CObjectClassRegistration;

namespace {

CObjectClassRegistration<CFormLayout> registerLayout(u"Layout");

} // namespace
