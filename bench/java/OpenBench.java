import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;
import qvo.vurn.server.OpenedReport;
import qvo.vurn.server.ReportOpener;
import qvo.vurn.server.ServerSettings;

/**
 * The Java opener in process, for bench/open_bench.cpp: opens the reports of
 * a file (one a line) in turn, first to let the JIT compile the opener, then
 * timed, and prints "REPORTS NANOSECONDS" of the timed part: the CPU time of
 * the whole JVM (its collector and compiler threads included), the measure
 * of the C++ benchmarks beside it, so that another program on the same core
 * does not count. Every report must open.
 *
 * <p>usage: java -cp vurn-server.jar:vurn-open-bench.jar OpenBench SETTINGS REPORTS WARM_UP TIMED
 */
public final class OpenBench {
    public static void main(String[] args) throws Exception {
        ServerSettings settings = ServerSettings.parse(
                new String(Files.readAllBytes(Paths.get(args[0])), StandardCharsets.ISO_8859_1));
        List<byte[]> reports = new ArrayList<>();
        for (String line : Files.readAllLines(Paths.get(args[1]), StandardCharsets.ISO_8859_1)) {
            if (!line.isEmpty()) reports.add(line.getBytes(StandardCharsets.ISO_8859_1));
        }
        long warmUp = Long.parseLong(args[2]), timed = Long.parseLong(args[3]);
        ReportOpener opener = new ReportOpener(settings);
        long sink = 0;
        for (long i = 0; i < warmUp; ++i) sink += open(opener, reports.get((int) (i % reports.size())));
        com.sun.management.OperatingSystemMXBean os = (com.sun.management.OperatingSystemMXBean)
                java.lang.management.ManagementFactory.getOperatingSystemMXBean();
        long start = os.getProcessCpuTime();
        for (long i = 0; i < timed; ++i) sink += open(opener, reports.get((int) (i % reports.size())));
        long elapsed = os.getProcessCpuTime() - start;
        System.out.println(timed + " " + elapsed + " " + (sink == 0 ? "" : "."));
    }

    private static int open(ReportOpener opener, byte[] report) {
        OpenedReport r = opener.open(report);
        if (!r.ok()) throw new IllegalStateException("a report did not open: " + r.message());
        return r.fields().size();
    }
}
