// Windows layouts of the system collectors, with their sizes asserted.
#pragma once
