import java.nio.charset.StandardCharsets;
import java.util.Arrays;
import qvo.vurn.server.OpenStatus;
import qvo.vurn.server.OpenedReport;
import qvo.vurn.server.ReportOpener;
import qvo.vurn.server.ServerSettings;

/**
 * The Java opener's own interface: values as bytes, the settings a server
 * reads, the checksum and the size limit. Reports come on standard input,
 * one per line, as: STATUS FIRST_TEXT_HEX REPORT (FIRST_TEXT_HEX "-" when the
 * report has no pair 8). Exits 1 on the first failure.
 */
public final class ReportOpenerTest {
    private static int failures = 0;

    private static void check(boolean ok, String what) {
        if (!ok) {
            System.out.println("FAILED: " + what);
            ++failures;
        }
    }

    private static byte[] hex(String h) {
        byte[] b = new byte[h.length() / 2];
        for (int i = 0; i < b.length; ++i) b[i] = (byte) Integer.parseInt(h.substring(2 * i, 2 * i + 2), 16);
        return b;
    }

    public static void main(String[] args) throws Exception {
        ServerSettings settings = ServerSettings.parse(new String(
                java.nio.file.Files.readAllBytes(java.nio.file.Paths.get(args[0])), StandardCharsets.ISO_8859_1));
        ReportOpener opener = new ReportOpener(settings);

        // Checksums worked out by hand from the table.
        check(ReportOpener.signedChecksum("123456789".getBytes(StandardCharsets.US_ASCII)) == 0x3E543DF2, "checksum");
        check(ReportOpener.signedChecksum(new byte[0]) == -1, "checksum of nothing");
        check(ReportOpener.sequenceValue(0) == (0x79D3D2D4 ^ 1), "first sequence value");

        // Settings: four suffice; the pair texts refuse | = ; and the keys do not.
        String four = "seal_marker = 0102A0ff\nseal_iv = 0011223344556677\nreport_key = a;b|c=d\nhost_key = ;=|#\n";
        ServerSettings.parse(four);
        String[][] bad = {
            {"host_key = ;=|#\n", ""},
            {"seal_iv = 0011223344556677", "seal_iv = 001122334455667G"},
            {"report_key = a;b|c=d", "report_key = abc"},
            {"host_key = ;=|#", "host_key = ;=|#\ndna_password = abcde;ghijk"},
            {"host_key = ;=|#", "host_key = ;=|#\nextra = 1"},
        };
        for (String[] b : bad) {
            try {
                ServerSettings.parse(four.replace(b[0], b[1]));
                check(false, "settings accepted: " + b[1]);
            } catch (IllegalArgumentException e) {
                check(!e.getMessage().contains("abc") && !e.getMessage().contains(";=|#"), "a value in " + e.getMessage());
            }
        }
        ServerSettings.parse(four + "dna_password = abcdefghijk\nenvelope_key_suffix = abcdefg\n");

        // Keys of 1 to 56 bytes, the most either opener can do; the
        // longest opens what it sealed (a vector sealed under a 56-byte key
        // is no station's, so the constructor is what is checked here).
        byte[] marker = {1, 2, 3, 4}, iv = new byte[8];
        for (int length : new int[] {0, 57, 72}) {
            for (int which = 0; which < 2; ++which) {
                try {
                    new ServerSettings(marker, iv, new byte[which == 0 ? length : 7], new byte[which == 1 ? length : 4]);
                    check(false, "a key of " + length + " bytes accepted");
                } catch (IllegalArgumentException e) {
                    check(e.getMessage().contains("1 to 56"), "the message for a key of " + length + " bytes");
                }
            }
        }
        new ReportOpener(new ServerSettings(marker, iv, new byte[56], new byte[1]))
                .open("AAAA");
        check(ServerSettings.MAX_KEY_BYTES == 56, "the longest key");
        // A setting's name from outside is quoted in the message.
        try {
            ServerSettings.parse(four + "\u001b]0;x\u0007 = 1\n");
            check(false, "an unknown setting accepted");
        } catch (IllegalArgumentException e) {
            check(e.getMessage().equals("unknown setting '\\x1b]0;x\\x07'"), "quoted: " + e.getMessage());
        }

        java.io.BufferedReader in = new java.io.BufferedReader(
                new java.io.InputStreamReader(System.in, StandardCharsets.ISO_8859_1));
        java.util.List<String> lines = new java.util.ArrayList<>();
        for (String l; (l = in.readLine()) != null; ) lines.add(l);

        // One opener from many threads at once: each gets the JSON that one
        // thread alone gets, report after report.
        java.util.List<String> alone = new java.util.ArrayList<>();
        for (String l : lines) alone.add(opener.open(l.split(" ", 3)[2]).toJson(1252, false));
        java.util.concurrent.atomic.AtomicInteger differences = new java.util.concurrent.atomic.AtomicInteger();
        Thread[] threads = new Thread[8];
        for (int t = 0; t < threads.length; ++t) {
            final int offset = t;
            threads[t] = new Thread(() -> {
                for (int round = 0; round < 200; ++round) {
                    int i = (round + offset) % lines.size();
                    String json = opener.open(lines.get(i).split(" ", 3)[2]).toJson(1252, false);
                    if (!json.equals(alone.get(i))) differences.incrementAndGet();
                }
            });
            threads[t].start();
        }
        for (Thread t : threads) t.join();
        check(differences.get() == 0, differences.get() + " results differ between threads");

        int reports = 0;
        for (String line : lines) {
            String[] parts = line.split(" ", 3);
            OpenedReport r = opener.open(parts[2]);
            check(r.status().jsonName().equals(parts[0]), "status " + r.status().jsonName() + " for " + parts[2]);
            if (!parts[1].equals("-")) {
                check(Arrays.equals(r.request().get("8"), hex(parts[1])), "first text of " + parts[2]);
            }
            if (r.ok()) {
                byte[] k = r.hostRecord().get("K");
                check(new String(r.hostRecord().get("L"), StandardCharsets.US_ASCII)
                        .equals(Integer.toString(ReportOpener.signedChecksum(k))), "L of " + parts[2]);
                // A report inside a larger array opens as the same report.
                byte[] inside = ("||" + parts[2] + "==").getBytes(StandardCharsets.ISO_8859_1);
                check(opener.open(inside, 2, inside.length - 2).toJson(1252, true).equals(r.toJson(1252, true)),
                        "a report inside an array");
                // The size limit comes before anything else.
                check(new ReportOpener(settings, parts[2].length() - 1).open(parts[2]).status() == OpenStatus.TOO_LARGE,
                        "size limit");
            }
            ++reports;
        }
        System.out.println(reports + " reports, " + failures + " failures");
        System.exit(failures == 0 && reports > 0 ? 0 : 1);
    }
}
