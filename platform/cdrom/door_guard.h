// Doors of real drives that this process has locked, unlocked again as
// the process ends.
//
// The kernel keeps a door locked with CDROM_LOCKDOOR locked when the last
// descriptor closes, so a program that ends between locking and unlocking
// would leave the user a drive that does not open. What can still run as
// a process ends does the unlocking: a handler at exit, and one for each
// signal that would end the process (installed only where the signal's
// action is still the default, and giving it back before the signal goes
// on). A process killed with SIGKILL leaves the door locked; the README
// says how a user unlocks it.
#pragma once

namespace os2::cdrom {

// unlock runs in a signal handler: it may only make system calls.
using ExitUnlock = int (*)(int fd);

// The door of fd is locked now; the first call installs the handlers.
// Up to 32 descriptors are kept; further ones are not unlocked at exit.
void GuardLockedDoor(int fd, ExitUnlock unlock);
// The door of fd is unlocked, or fd is about to be closed.
void ForgetLockedDoor(int fd);

}  // namespace os2::cdrom
