// Faults that tests make RdsInit meet: a wake event or a pump thread that cannot be made, as
// when a handset runs out of handles or threads. Not exported; the library never sets them.
#pragma once

namespace tavrin::faults {

// While set, RdsInit finds that the wake event cannot be created. Any thread.
void refuseWakeEvent(bool refuse);
bool wakeEventRefused();

// While set, RdsInit finds that the pump thread cannot be started. Any thread.
void refusePumpThread(bool refuse);
bool pumpThreadRefused();

}  // namespace tavrin::faults
