/*
 * Declares the function that registers the appointment reminders and their pop-up.
 */
#pragma once

namespace palvero {

class ModuleRegistry;

void registerAppointmentsModule(ModuleRegistry &registry);

} // namespace palvero
