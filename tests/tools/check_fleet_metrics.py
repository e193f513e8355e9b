"""The fleet measurement's metrics and baselines on small examples computed
by hand.

Usage: check_fleet_metrics.py TOOLS_FLEET_DIR
"""
import sys
import unittest

sys.path.insert(0, sys.argv.pop(1) if len(sys.argv) > 1 else 'tools/fleet')
import fleet_baselines as b  # noqa: E402
import fleet_metrics as m  # noqa: E402
import report_checksum as c  # noqa: E402


class BCubed(unittest.TestCase):
    def test_published_example(self):
        # Bagga and Baldwin (1998), figure 2: truth {1-5} {6,7} {8-12}; the
        # response joins the last two. Precision (5*1 + 2*2/7 + 5*5/7)/12 =
        # 64/84, recall 1.
        truth = list('AAAAABBCCCCC')
        predicted = list('xxxxxyyyyyyy')
        p, r = m.bcubed(truth, predicted)
        self.assertAlmostEqual(p, 64 / 84)
        self.assertAlmostEqual(r, 1.0)
        # The same split the other way: recall 64/84, precision 1.
        p, r = m.bcubed(predicted, truth)
        self.assertAlmostEqual(p, 1.0)
        self.assertAlmostEqual(r, 64 / 84)

    def test_cases(self):
        cases = [
            # truth, predicted, precision, recall (by hand)
            ('xxy', '122', (1 + 1 / 2 + 1 / 2) / 3, (1 / 2 + 1 / 2 + 1) / 3),
            ('xx', '11', 1.0, 1.0),
            ('xyz', '111', 1 / 3, 1.0),
            ('xxxx', '1234', 1.0, 1 / 4),
        ]
        for truth, predicted, precision, recall in cases:
            with self.subTest(truth=truth, predicted=predicted):
                p, r = m.bcubed(list(truth), list(predicted))
                self.assertAlmostEqual(p, precision)
                self.assertAlmostEqual(r, recall)

    def test_items_keep_the_whole_clusters(self):
        # Only item 2 is averaged, but its cluster {1, 2} still holds item 1
        # of another station: precision 1/2; its station {2} is whole: recall 1.
        p, r = m.bcubed(list('xy'), list('11'), items=[1])
        self.assertAlmostEqual(p, 0.5)
        self.assertAlmostEqual(r, 1.0)
        self.assertEqual(m.bcubed([], []), (1.0, 1.0))
        with self.assertRaises(ValueError):
            m.bcubed(['x'], [])

    def test_uncertain_reports_are_alone(self):
        truth = list('xxx')
        predicted = ['1', m.uncertain_label(1), '1']
        p, r = m.bcubed(truth, predicted)
        self.assertAlmostEqual(p, 1.0)
        self.assertAlmostEqual(r, (2 / 3 + 1 / 3 + 2 / 3) / 3)


class MergesAndSplits(unittest.TestCase):
    def test_merges_count_each_foreign_station_once(self):
        truth = list('AABBC')
        predicted = list('pppqp')
        self.assertEqual(m.false_merges(truth, predicted), [('p', 'B', 'A'), ('p', 'C', 'A')])
        self.assertEqual(m.false_merges(truth, predicted, ignore=lambda c, s, o: s == 'C'), [('p', 'B', 'A')])
        self.assertEqual(m.false_splits(truth, predicted), 1)

    def test_uncertain_is_neither(self):
        truth = list('AB')
        predicted = [m.uncertain_label(0), m.uncertain_label(1)]
        self.assertEqual(m.false_merges(truth, predicted), [])
        self.assertEqual(m.false_splits(truth, predicted), 0)
        self.assertEqual(m.false_splits(list('AAA'), ['p', m.uncertain_label(1), 'q']), 1)


class Detection(unittest.TestCase):
    def test_new_station_accuracy(self):
        first = [True, False, True, False]
        decisions = ['new', 'new', 'matched', 'matched']
        self.assertEqual(m.new_station_accuracy(first, decisions), (1 / 2, 1 / 2))
        self.assertEqual(m.new_station_accuracy([False], ['matched']), (None, None))

    def test_detection_and_reports_until_flagged(self):
        flagged = [False, True, True, False, True]
        positive = [False, True, False, True, False]
        honest = [True, False, True, False, False]
        self.assertEqual(m.detection(flagged, positive, honest), (1, 2, 1, 2))
        self.assertEqual(m.reports_until_flagged([0, 3, 4], flagged), 3)
        self.assertEqual(m.reports_until_flagged([1], flagged), 1)
        self.assertIsNone(m.reports_until_flagged([0, 3], flagged))


def report(**values):
    fields = {'1': values.get('key', 'K1'), '28': values.get('net', 'N1'),
              '41': '00' + values.get('key', 'K1') + values.get('net', 'N1'),
              '42': '01' + 'D' * 8 + values.get('macs', 'M1M1M1M1'),
              '2': 'E1.2.0.0', '35': values.get('os', '2.10.0.19045.0.0.1.256'), '36': values.get('browser', 'CR120.0')}
    record = {c: values.get(c, c * 8) for c in 'ABCDEF'}
    record['K'] = values.get('K', 'C:\\java.exe')
    return {'status': 'opened', 'fields': fields, 'host_record': record}


class Baselines(unittest.TestCase):
    def test_checksum_vectors(self):
        # The report format page's vectors.
        self.assertEqual(c.checksum(b''), 'FFFFFFFF')
        self.assertEqual(c.checksum(b'123456789'), '3E543DF2')
        self.assertEqual(c.checksum(b'\x00'), 'FF000001')

    def test_exact_digest41(self):
        x = b.ExactDigest41()
        self.assertEqual(x.decide(report())[0], 'new')
        self.assertEqual(x.decide(report(browser='CR121.0')), ('matched', 'x0'))
        self.assertEqual(x.decide(report(net='N2'))[0], 'new')

    def test_activation_votes(self):
        a = b.ActivationVotes()
        self.assertEqual(a.decide(report()), ('new', 'a0'))
        # MACs (3) lost: 1 + 28 + B + A + C + D + E + F + 35 = 9 points left.
        self.assertEqual(a.decide(report(macs='M2M2M2M2')), ('matched', 'a0'))
        # MACs, key, net, disk and UUID changed: A, D, E, F, 35 = 5 < 7.
        self.assertEqual(a.decide(report(macs='M3', key='K9', net='N9', B='b', C='c'))[0], 'new')
        # What a station could not read matches nothing: two stations that
        # read no disk, UUID, board, MACs nor network keep apart.
        a = b.ActivationVotes()
        blank = dict(macs=c.checksum(b'FFFFFFFFduz'), net='0', B='FFFFFFFF', C='FFFFFFFF', D='FFFFFFFF')
        self.assertEqual(a.decide(report(key='K1', F='f1', **blank))[0], 'new')
        self.assertEqual(a.decide(report(key='K2', F='f2', **blank))[0], 'new')

    def test_eckersley_rule(self):
        e = b.EckersleyRule()
        self.assertEqual(e.decide(report()), ('new', 'e0'))
        self.assertEqual(e.decide(report()), ('matched', 'e0'))
        # One component changed, a text alike (ratio above 0.85).
        self.assertEqual(e.decide(report(browser='CR121.0')), ('matched', 'e0'))
        self.assertEqual(e.decide(report(browser='CR121.0', F='other')), ('matched', 'e0'))
        # A text too far off, or two components at once: a new fingerprint.
        self.assertEqual(e.decide(report(browser='MZ9', F='other'))[0], 'new')
        e = b.EckersleyRule()
        e.decide(report())
        self.assertEqual(e.decide(report(A='a2', B='b2'))[0], 'new')
        # Two known stations one change away: no guess.
        e = b.EckersleyRule()
        self.assertEqual(e.decide(report(C='c1')), ('new', 'e0'))
        self.assertEqual(e.decide(report(C='c2', B='b2')), ('new', 'e1'))
        self.assertEqual(e.decide(report(C='c1', B='b2'))[0], 'new')


if __name__ == '__main__':
    unittest.main()
