// Windows layouts of the inet collectors, with their sizes asserted.
#pragma once
