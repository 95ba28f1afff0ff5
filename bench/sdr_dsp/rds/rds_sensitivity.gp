# Plots rds_sensitivity.csv (written by rds_sensitivity) into rds_sensitivity.png:
#   cd bench/sdr_dsp/rds && gnuplot rds_sensitivity.gp
set terminal pngcairo size 900,600 noenhanced
set output 'rds_sensitivity.png'
set datafile separator ','
set key autotitle columnhead top right
set logscale y
set yrange [1e-4:1]
set xrange [0:12]
set grid
set xlabel 'Eb/N0 of the RDS channel (dB)'
set ylabel 'block error rate'
set title 'RDS demodulator at 171 kHz: blocks not decoded right (10400 blocks a point)'
plot 'rds_sensitivity.csv' using 1:2 with lines lw 2 dt 2 lc rgb 'black' title 'ideal hard-decision DBPSK, (1-Q(sqrt(2 Eb/N0)))^27', \
     '' using 1:3 with linespoints title 'no correction', \
     '' using 1:6 with linespoints title 'bursts up to 2 bits', \
     '' using 1:9 with linespoints title 'bursts up to 5 bits', \
     '' using 1:12 with linespoints title 'soft, 2 of 6 symbols', \
     '' using 1:15 with linespoints lw 2 title 'soft, 3 of 8 symbols (default)', \
     0.1 with lines lc rgb 'gray' notitle
