"""How well a recogniser's decisions on a simulated fleet agree with its truth.

Every function takes plain lists, one element per report in arrival order,
so that the hand-computed examples of the tests can be fed in directly.

- truth: the station that really made each report;
- predicted: the station the recogniser put it in (a decision "uncertain"
  puts it in no station: give it a label of its own, see `uncertain_label`).
"""
from collections import Counter, defaultdict


def uncertain_label(index):
    """The cluster of an uncertain decision: the report alone."""
    return ('uncertain', index)


def bcubed(truth, predicted, items=None):
    """B-cubed precision and recall (Bagga and Baldwin 1998; Amigo et al. 2009).

    For a report i, precision is the share of the reports of its predicted
    cluster that share its true station, recall the share of the reports of
    its true station that share its predicted cluster; both are averaged over
    the reports (or over `items`, a set of indices, with the clusters still
    taken from all reports). Returns (precision, recall); (1, 1) for no item.
    """
    if len(truth) != len(predicted):
        raise ValueError('truth and predicted differ in length')
    both = Counter(zip(predicted, truth))
    in_predicted = Counter(predicted)
    in_truth = Counter(truth)
    indices = range(len(truth)) if items is None else items
    n = 0
    precision = recall = 0.0
    for i in indices:
        shared = both[(predicted[i], truth[i])]
        precision += shared / in_predicted[predicted[i]]
        recall += shared / in_truth[truth[i]]
        n += 1
    if n == 0:
        return 1.0, 1.0
    return precision / n, recall / n


def false_merges(truth, predicted, ignore=lambda cluster, station, owner: False):
    """The stations taken for another: for each predicted cluster, every true
    station in it beyond the one that started it (its first report's).
    `ignore(cluster, station, owner)` leaves a pair out (e.g. a known clone).
    Returns the list of (cluster, station, owner)."""
    owner = {}
    seen = set()
    merges = []
    for t, p in zip(truth, predicted):
        if isinstance(p, tuple) and p and p[0] == 'uncertain':
            continue
        if p not in owner:
            owner[p] = t
        if t != owner[p] and (p, t) not in seen:
            seen.add((p, t))
            if not ignore(p, t, owner[p]):
                merges.append((p, t, owner[p]))
    return merges


def false_splits(truth, predicted):
    """For each true station, the predicted stations it was given beyond its
    first one (uncertain decisions are not counted: they give no station).
    Returns the total."""
    clusters = defaultdict(set)
    for t, p in zip(truth, predicted):
        if isinstance(p, tuple) and p and p[0] == 'uncertain':
            continue
        clusters[t].add(p)
    return sum(len(c) - 1 for c in clusters.values())


def new_station_accuracy(first, decisions):
    """first[i]: report i is truly its station's first; decisions[i]: 'new',
    'matched' or 'uncertain'. Returns (recall, precision): the share of
    first reports decided new, and the share of new decisions that were a
    first report. None where there is nothing to divide by."""
    truly = sum(1 for f in first if f)
    said = sum(1 for d in decisions if d == 'new')
    hit = sum(1 for f, d in zip(first, decisions) if f and d == 'new')
    return (hit / truly if truly else None, hit / said if said else None)


def detection(flagged, positive, honest):
    """flagged[i]: the report was flagged; positive[i]: it should be;
    honest[i]: it belongs to the honest stream, where a flag is a false
    alarm. Returns (detected, positives, false_alarms, honest_reports)."""
    detected = sum(1 for f, p in zip(flagged, positive) if f and p)
    positives = sum(1 for p in positive if p)
    alarms = sum(1 for f, h in zip(flagged, honest) if f and h)
    return detected, positives, alarms, sum(1 for h in honest if h)


def reports_until_flagged(stream, flagged):
    """stream: indices of the reports made after a fork, in order, on both
    branches; flagged[i] as above. The number of those reports up to and
    including the first flagged one (1: the first report after the fork was
    flagged), or None when none was."""
    for k, i in enumerate(stream, 1):
        if flagged[i]:
            return k
    return None
