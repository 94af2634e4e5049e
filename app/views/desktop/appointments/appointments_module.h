#pragma once

#include "multi_window_entry.h"

namespace palvero {

class ModuleRegistry;

void registerAppointmentsModule(ModuleRegistry &registry);

/// `roots` with the reminder pop-up's own root for its window kind; other kinds unchanged.
SecondaryWindowRoots withAppointmentReminderPopupRoot(SecondaryWindowRoots roots);

} // namespace palvero
