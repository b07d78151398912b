// Resource IDs shared by the resource script and the program.
#pragma once

#define IDI_VORELDA 1
