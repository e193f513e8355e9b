// Windows layouts of the storage collectors, with their sizes asserted.
#pragma once
