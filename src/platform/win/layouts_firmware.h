// Windows layouts of the firmware collectors, with their sizes asserted.
#pragma once
