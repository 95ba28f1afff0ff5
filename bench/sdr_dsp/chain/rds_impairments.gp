# Plots rds_impairments.csv (written by rds_impairments) into rds_impairments.png:
#   cd bench/sdr_dsp/chain && gnuplot rds_impairments.gp
set terminal pngcairo size 900,600 noenhanced
set output 'rds_impairments.png'
set datafile separator ','
set key top right
set logscale y
set yrange [1e-4:1]
set xrange [0:10]
set grid
set xlabel 'Eb/N0 of the RDS channel (dB), from the C/N at the receiver (C/N = Eb/N0 + 9.5 dB)'
set ylabel 'block error rate'
set title 'RDS through the whole I/Q path at 2.4 MS/s (10400 blocks a point)'
plot 'rds_impairments.csv' using 1:3 with lines lw 2 dt 2 lc rgb 'black' title 'demodulator alone, noise in the multiplex', \
     '' using 1:5 with linespoints lw 2 title 'clean', \
     '' using 1:7 with linespoints title 'clock +100 ppm', \
     '' using 1:9 with linespoints title 'clock -100 ppm', \
     '' using 1:11 with linespoints title 'station 50 kHz off the tuned channel', \
     '' using 1:13 with linespoints title 'station 50 kHz off, receiver tuned onto it', \
     '' using 1:15 with linespoints title 'echo 5 us, -6 dB, 5 Hz', \
     '' using 1:17 with linespoints lw 2 title 'station 50 kHz off, followed by the stack chain', \
     0.1 with lines lc rgb 'gray' notitle
