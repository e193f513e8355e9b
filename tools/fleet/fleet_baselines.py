"""Three recognisers a server could write without this project's, run on the
same opened reports to set the measured one against:

- ExactDigest41: a station is its field 41 (station key + network key);
- ActivationVotes: ten hardware items, the network adapter worth 3 points and
  every other 1, in the manner of Windows product activation; a report goes
  to the known station with the most points while at least 7 still match
  (an item the station could not read matches nothing);
- EckersleyRule: the rule of "How Unique Is Your Web Browser?" (PETS 2010):
  a changed fingerprint is linked to a known one when exactly one known
  station differs from it in exactly one component, and for a text
  component the two texts are alike (difflib ratio above 0.85).

Each takes opened reports (the JSON of `vurn open`) one at a time and
returns (decision, station): 'matched' or 'new', and the station's id.
"""
import difflib
from collections import defaultdict

from report_checksum import checksum


# What a station writes when it read nothing: the empty text's checksum, a
# network key of no adapter, and a digest body of the empty text. A baseline
# that let these match would take every station that reads nothing for one.
NOTHING = {'FFFFFFFF', '0', checksum(b'FFFFFFFFduz')}


def identity(opened):
    """The values a baseline looks at, by name; None for a report whose
    fields did not open."""
    fields = opened.get('fields') or {}
    record = opened.get('host_record') or {}
    if '41' not in fields:
        return None
    digest42 = fields.get('42', '')
    return {
        '1': fields.get('1', ''), '28': fields.get('28', ''), '41': fields.get('41', ''),
        'macs': digest42[10:18], 'disk_digest': digest42[2:10],
        'A': record.get('A', ''), 'B': record.get('B', ''), 'C': record.get('C', ''), 'D': record.get('D', ''),
        'E': record.get('E', ''), 'F': record.get('F', ''),
        '2': fields.get('2', ''), '35': fields.get('35', ''), '36': fields.get('36', ''), 'K': record.get('K', ''),
    }


class ExactDigest41:
    name = 'exact field 41'

    def __init__(self):
        self.stations = {}

    def decide(self, opened):
        v = identity(opened)
        if v is None:
            return 'new', None
        known = self.stations.get(v['41'])
        if known is not None:
            return 'matched', known
        station = 'x%d' % len(self.stations)
        self.stations[v['41']] = station
        return 'new', station


class ActivationVotes:
    name = 'activation-style votes'
    ITEMS = (('macs', 3), ('1', 1), ('28', 1), ('B', 1), ('A', 1), ('C', 1), ('D', 1), ('E', 1), ('F', 1), ('35', 1))
    ACCEPT = 7
    # Values held by more stations than this find no candidates (every
    # station shares "no VM", most share one Windows version); they still
    # count when a candidate is scored.
    LOOKUP_LIMIT = 64

    def __init__(self):
        self.latest = {}
        self.holders = {item: defaultdict(set) for item, _ in self.ITEMS}
        self.count = 0

    def decide(self, opened):
        v = identity(opened)
        if v is None:
            return 'new', None
        candidates = set()
        for item, _ in self.ITEMS:
            holders = self.holders[item].get(v[item])
            if v[item] not in NOTHING and holders and len(holders) <= self.LOOKUP_LIMIT:
                candidates |= holders
        best, best_points = None, -1
        for station in sorted(candidates):
            known = self.latest[station]
            points = sum(w for item, w in self.ITEMS if known[item] == v[item] and v[item] not in NOTHING)
            if points > best_points:
                best, best_points = station, points
        if best is not None and best_points >= self.ACCEPT:
            self._remember(best, v)
            return 'matched', best
        station = 'a%d' % self.count
        self.count += 1
        self._remember(station, v)
        return 'new', station

    def _remember(self, station, v):
        old = self.latest.get(station)
        if old is not None:
            for item, _ in self.ITEMS:
                self.holders[item][old[item]].discard(station)
        self.latest[station] = v
        for item, _ in self.ITEMS:
            self.holders[item][v[item]].add(station)


class EckersleyRule:
    name = "Eckersley's rule"
    COMPONENTS = ('1', '28', 'macs', 'A', 'B', 'C', 'D', 'E', 'F', '2', '35', '36', 'K')
    TEXTS = {'2', '35', '36', 'K'}

    def __init__(self):
        self.latest = {}
        self.exact = {}
        # For each component, the fingerprint without it: two fingerprints
        # that differ in that component alone meet here.
        self.without = [defaultdict(set) for _ in self.COMPONENTS]
        self.count = 0

    def _key(self, fp, skip=None):
        return tuple(x for k, x in enumerate(fp) if k != skip)

    def decide(self, opened):
        v = identity(opened)
        if v is None:
            return 'new', None
        fp = tuple(v[c] for c in self.COMPONENTS)
        known = self.exact.get(fp)
        if known:
            station = min(known)
            return 'matched', station
        candidates = set()
        for k in range(len(self.COMPONENTS)):
            for station in self.without[k].get(self._key(fp, k), ()):
                old = self.latest[station]
                if self.COMPONENTS[k] in self.TEXTS and \
                        difflib.SequenceMatcher(None, old[k], fp[k]).ratio() <= 0.85:
                    continue
                candidates.add(station)
        if len(candidates) == 1:
            station = candidates.pop()
            self._remember(station, fp)
            return 'matched', station
        station = 'e%d' % self.count
        self.count += 1
        self._remember(station, fp)
        return 'new', station

    def _remember(self, station, fp):
        old = self.latest.get(station)
        if old is not None:
            self.exact[old].discard(station)
            if not self.exact[old]:
                del self.exact[old]
            for k in range(len(self.COMPONENTS)):
                self.without[k][self._key(old, k)].discard(station)
        self.latest[station] = fp
        self.exact.setdefault(fp, set()).add(station)
        for k in range(len(self.COMPONENTS)):
            self.without[k][self._key(fp, k)].add(station)
