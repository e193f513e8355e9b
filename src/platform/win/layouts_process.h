// Windows layouts of the process collectors, with their sizes asserted.
#pragma once
