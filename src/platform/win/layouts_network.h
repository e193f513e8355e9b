// Windows layouts of the network collectors, with their sizes asserted.
#pragma once
